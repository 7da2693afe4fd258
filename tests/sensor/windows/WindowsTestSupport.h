#pragma once

#include "sensor/model/StringFunction.h"
#include "sensor/windows/EditDataFrm.h"
#include "sensor/windows/SensorPropertyFrm.h"
#include "tests/sensor/link/LinkTestSupport.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <QTreeWidget>

// Tallowprobe's main window with a simulated meter of a model connected, in English.
class WindowsTest : public LinkTest {
protected:
    Connected link;

    void ConnectModel(const char* kind) { link = ConnectTo(kind); }

    // A user-curve project with rows; its window is the active one.
    int ProjectWithRows(const std::vector<Row>& rows, const SensorPropertyInput& in = Choice()) {
        const int slot = NewProject(in);
        SetRows(slot, rows);
        RefreshRefLists();
        return slot;
    }

    static std::vector<double> Xs(const RefTable& t) {
        std::vector<double> xs;
        for (int r = 1; r <= MaxRefPoints && t[r].Used; ++r)
            xs.push_back(t[r].X);
        return xs;
    }

    static QStringList Entries(const QComboBox* list) {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out.push_back(list->itemText(i));
        return out;
    }

    // Runs the next modal window through a handler of its own type.
    template <typename Dialog, typename Handler>
    static void OnModal(Handler handler) {
        testenv::Ui().expectModal([handler](QDialog& d) {
            handler(static_cast<Dialog&>(d));
            return d.result();
        });
    }
};
