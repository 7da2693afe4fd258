#pragma once

#include <QLayout>
#include <QList>

#include <vector>

// A row of controls, each at its natural size, left to right; where the row is too narrow for
// the next control it goes on in a row below. So no control is ever squeezed below its caption or
// hidden, and a narrow window (tiled beside another) keeps all of them. The row is never narrower
// than its controls need to fit in `mostRows` rows, and asks for the height they take there.
class WrapRow : public QLayout {
public:
    explicit WrapRow(int mostRows, int spacing = -1);
    ~WrapRow() override;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;

    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    using Rows = std::vector<std::vector<QLayoutItem*>>;
    // The shown items, as many to a row as fit in width.
    Rows rowsFor(int width) const;
    // The height the rows take.
    int heightOf(const Rows& rows) const;
    int gap() const;

    int mostRows_;
    QList<QLayoutItem*> items_;
};
