#pragma once

#include "logger/core/TextViewLayout.h"

#include <QWidget>

class QTreeWidget;
class QTreeWidgetItem;

// The text list of readings, an MDI child of the main window captioned "Task List": one row per
// measured item of the open project with its settings and, while a run is active, its latest
// reading, which the acquisition writes in place (TextViewLayout.h). It cannot be closed while a
// run is active. A double-click opens the datalog settings; a click on a row keeps its text for
// the Graph button.
class TextFrm : public QWidget, public TextListCells {
    Q_OBJECT

public:
    explicit TextFrm(QWidget* parent = nullptr);

    // Rebuilds the columns and rows from the project; every reading cell is empty afterwards.
    void RefreshTextListView();
    // The title and the column headers in the chosen language, and the kinds, states and times
    // the rows show written again in it.
    void SetTextListCaptions();

    // Rows are numbered from 1, column 0 is the row's text; cells of missing rows are empty and
    // are not written.
    int RowCount() const override;
    QString Cell(int row, int column) const override;
    void SetCell(int row, int column, const QString& text) override;
    void SetTimeCell(int row, int column, double date) override;
    void SetStatusCell(int row, std::optional<std::uint8_t> state) override;

    void Form_Load();
    void Form_Resize();
    // True when the window may close.
    bool Form_Unload();
    void TextListView_DblClick();
    void TextListView_ItemClick(QTreeWidgetItem* item);

    QTreeWidget* TextListView;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuildDatalog();
    void rebuildScan();
    // The kinds, states and times of the rows in the chosen language.
    void rewriteRows();
    // Every shown column as wide as its header and its texts need, and what the list has left
    // shared among them; taken again whenever the list changes size, and whenever a written
    // reading would be cut.
    void applyColumnWidths();
    // The width a column's header and texts need, and one text.
    int columnNeeds(int column) const;
    int textNeeds(const QString& text) const;
};
