#pragma once

#include <QIcon>
#include <QWidget>

#include <array>

class QFrame;
class QTabBar;
class QTreeWidget;
class QTreeWidgetItem;

// The project-tree pane, "Navigator", docked at the main window's side: the project tree shows
// the open project's settings and tasks and is rebuilt whole whenever the project changes; the
// system tree is built once when the pane loads. The trees only display: a click changes nothing,
// a right click offers Refresh.
class BrowserFrm : public QWidget {
    Q_OBJECT

public:
    explicit BrowserFrm(QWidget* parent = nullptr);

    void tsktreeview_gene();
    void systreeview_gene();
    void tsktreeview_Refresh_Scan() {}

    void Form_Load();
    // The tab and the project tree in the chosen language.
    void SetBrowserCaptions();
    void BrowserTabStrip_Click(int index);
    void InfoTreeView_MouseUp(int index, Qt::MouseButton button, const QPoint& globalPos);
    void InfoTreeView_NodeClick(int, QTreeWidgetItem*) {}

    // A node of tree 0 or 1 by its key; null when there is none.
    QTreeWidgetItem* Node(int tree, const QString& key) const;
    // The key and the 1-based image index of a node (empty, 0 when it has none).
    static QString KeyOf(const QTreeWidgetItem* node);
    static int ImageOf(const QTreeWidgetItem* node);

    QTabBar* BrowserTabStrip;
    std::array<QFrame*, 2> Info_Frame;
    std::array<QTreeWidget*, 2> InfoTreeView;
    std::array<QIcon, 4> TreeView_ImageList;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Relation { Root, Child, Next };
    QTreeWidgetItem* add(int tree, const QString& relative, Relation relation, const QString& key,
                         const QString& text, int image = 0);
    void genScan();
    void genDatalog();
};
