#include "clearpane/Clearpane.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTranslator>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

namespace {

const QColor kGrey = QColor::fromRgb(Clearpane::DefaultMaskColor);

// 200 x 100, red with 10 x 10 light grey corners; one pixel a shade off grey must stay.
QImage CornerPicture() {
    QImage image(200, 100, QImage::Format_RGB32);
    image.fill(Qt::red);
    for (const QPoint corner : {QPoint(0, 0), QPoint(190, 0), QPoint(0, 90), QPoint(190, 90)})
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x)
                image.setPixel(corner + QPoint(x, y), kGrey.rgb());
    image.setPixel(100, 50, qRgb(0xC0, 0xC0, 0xC1));
    image.setPixel(5, 50, kGrey.rgb());
    return image;
}

// Every pixel of the picture is in the region exactly when its colour is not `mask`.
void ExpectShapeOf(const QRegion& region, const QImage& picture, const QColor& mask) {
    int wrong = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (region.contains(QPoint(x, y)) ==
                ((picture.pixel(x, y) & RGB_MASK) == (mask.rgb() & RGB_MASK)))
                ++wrong;
    EXPECT_EQ(wrong, 0);
    EXPECT_LE(region.boundingRect().right(), picture.width() - 1);
    EXPECT_LE(region.boundingRect().bottom(), picture.height() - 1);
}

struct Form {
    std::unique_ptr<QWidget> host = std::make_unique<QWidget>();
    Clearpane* pane = nullptr;
    explicit Form(const QVariant& picture = QPixmap::fromImage(CornerPicture())) {
        host->resize(320, 240);
        if (picture.isValid()) host->setProperty("picture", picture);
        pane = new Clearpane(host.get());
    }
};

void Activate(QWidget* host) {
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(host, &activate);
}

TEST(Clearpane, ShapesTheHostToThePictureLessItsMaskColour) {
    for (const QVariant& picture :
         {QVariant(QPixmap::fromImage(CornerPicture())), QVariant(CornerPicture())}) {
        Form form(picture);
        form.host->show();
        EXPECT_EQ(form.host->size(), QSize(200, 100));
        EXPECT_EQ(form.pane->size(), QSize(200, 100));
        ExpectShapeOf(form.host->mask(), CornerPicture(), kGrey);
    }
}

// A picture at twice the pixels (a "shape@2x.png", as Qt loads it) is drawn at half its pixels:
// the host takes that size and that shape, and shows the whole picture with no grey corner.
TEST(Clearpane, APictureAtTwiceThePixelsShapesTheHostAtItsDrawnSize) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("shape@2x.png"));
    ASSERT_TRUE(CornerPicture().scaled(400, 200).save(path));
    for (const QVariant& picture : {QVariant(QPixmap(path)), QVariant(QImage(path))}) {
        ASSERT_EQ(picture.value<QImage>().devicePixelRatio(), 2.0);
        Form form(picture);
        form.host->show();
        EXPECT_EQ(form.host->size(), QSize(200, 100));
        EXPECT_EQ(form.pane->size(), QSize(200, 100));
        ExpectShapeOf(form.host->mask(), CornerPicture(), kGrey);
        const QImage shown = form.host->grab().toImage();
        EXPECT_EQ(shown.pixel(150, 75), qRgb(255, 0, 0));
        EXPECT_EQ(shown.pixel(195, 50), qRgb(255, 0, 0));
    }
    // Wherever a pixel of the picture differs from the mask, its place stays in the shape.
    QImage odd = CornerPicture().scaled(400, 200);
    odd.setDevicePixelRatio(2);
    odd.setPixel(1, 1, qRgb(0, 0, 255));
    EXPECT_TRUE(Clearpane::PictureRegion(odd, kGrey).contains(QPoint(0, 0)));
    EXPECT_FALSE(Clearpane::PictureRegion(odd, kGrey).contains(QPoint(1, 1)));
}

// 200 x 100 with alpha: blue, fully transparent 10 x 10 corners of assorted colours (one of them
// black, one the mask grey), and pixels that are only nearly transparent, which are seen.
QImage SeeThroughCornerPicture() {
    QImage image(200, 100, QImage::Format_ARGB32);
    image.fill(QColor(0, 0, 255));
    const QRgb corners[] = {qRgba(0, 0, 0, 0), qRgba(255, 0, 0, 0), qRgba(0xC0, 0xC0, 0xC0, 0),
                            qRgba(255, 255, 255, 0)};
    int k = 0;
    for (const QPoint corner : {QPoint(0, 0), QPoint(190, 0), QPoint(0, 90), QPoint(190, 90)}) {
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x)
                image.setPixel(corner + QPoint(x, y), corners[k]);
        ++k;
    }
    image.setPixel(5, 5, qRgba(0, 0, 0, 1));
    image.setPixel(100, 50, qRgba(0, 0, 255, 1));
    return image;
}

// The see-through corners of a picture with alpha are neither drawn nor clickable, whatever their
// colour; only a wholly transparent pixel is see-through. A picture that is see-through all over
// shapes nothing, as one wholly of the mask colour: the host keeps its size and has no shape.
TEST(Clearpane, FullyTransparentPixelsAreNotPartOfTheShape) {
    const QImage picture = SeeThroughCornerPicture();
    for (const QVariant& held : {QVariant(picture), QVariant(QPixmap::fromImage(picture))}) {
        Form form(held);
        form.host->show();
        EXPECT_EQ(form.host->size(), QSize(200, 100));
        const QRegion shape = form.host->mask();
        int wrong = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 200; ++x)
                if (shape.contains(QPoint(x, y)) != (qAlpha(picture.pixel(x, y)) != 0)) ++wrong;
        EXPECT_EQ(wrong, 0);
        EXPECT_TRUE(shape.contains(QPoint(5, 5)));
        EXPECT_FALSE(shape.contains(QPoint(195, 95)));
    }

    QImage clear(200, 100, QImage::Format_ARGB32);
    clear.fill(Qt::transparent);
    for (const QVariant& held : {QVariant(clear), QVariant(QPixmap::fromImage(clear))}) {
        Form form(held);
        form.host->show();
        EXPECT_TRUE(form.host->mask().isEmpty());
        EXPECT_EQ(form.host->size(), QSize(320, 240));
    }
}

// The shape is read from the picture once: an activation with the same picture, of the same size,
// leaves it as it was built, even when the pixels under it have since been changed behind the
// picture's back. A new picture, a new pixel ratio or a new mask colour is read again.
TEST(Clearpane, TheShapeIsReadOncePerPictureAndSize) {
    QImage drawn = CornerPicture().convertToFormat(QImage::Format_ARGB32);
    std::vector<uchar> pixels(drawn.sizeInBytes());
    std::copy_n(drawn.constBits(), pixels.size(), pixels.begin());
    const QImage shared(pixels.data(), 200, 100, drawn.bytesPerLine(), QImage::Format_ARGB32);
    Form form{QVariant(shared)};
    form.host->show();
    ExpectShapeOf(form.host->mask(), CornerPicture(), kGrey);

    // Under the picture's feet: its middle turns grey.
    QImage behind(pixels.data(), 200, 100, drawn.bytesPerLine(), QImage::Format_ARGB32);
    for (int y = 40; y < 60; ++y)
        for (int x = 90; x < 110; ++x)
            behind.setPixel(x, y, kGrey.rgb());
    QImage greyMiddle = CornerPicture();
    for (int y = 40; y < 60; ++y)
        for (int x = 90; x < 110; ++x)
            greyMiddle.setPixel(x, y, kGrey.rgb());
    Activate(form.host.get());
    form.pane->refresh();
    ExpectShapeOf(form.host->mask(), CornerPicture(), kGrey);

    form.pane->setMaskColor(Qt::red);
    form.pane->refresh();
    ExpectShapeOf(form.host->mask(), greyMiddle, Qt::red);
    form.pane->setMaskColor(kGrey);
    form.pane->refresh();
    ExpectShapeOf(form.host->mask(), greyMiddle, kGrey);

    QImage doubled = greyMiddle.scaled(400, 200);
    form.host->setProperty("picture", doubled);
    form.pane->refresh();
    EXPECT_EQ(form.host->size(), QSize(400, 200));
    // A dynamic property keeps its value when given an equal one, and pictures of the same pixels
    // are equal whatever their ratio.
    doubled.setDevicePixelRatio(2);
    form.host->setProperty("picture", QVariant());
    form.host->setProperty("picture", doubled);
    form.pane->refresh();
    EXPECT_EQ(form.host->size(), QSize(200, 100));
    ExpectShapeOf(form.host->mask(), greyMiddle, kGrey);
}

TEST(Clearpane, RemovesTheShapeKeepingTheSize) {
    Form form;
    form.host->show();
    form.pane->setTransparent(false);
    EXPECT_TRUE(form.host->mask().isEmpty());
    EXPECT_EQ(form.host->size(), QSize(200, 100));
    form.pane->setTransparent(true);
    ExpectShapeOf(form.host->mask(), CornerPicture(), kGrey);

    form.host->setProperty("picture", QVariant());
    form.pane->refresh();
    EXPECT_TRUE(form.host->mask().isEmpty());
    EXPECT_EQ(form.host->size(), QSize(200, 100));

    Form bare{QVariant()};
    bare.host->show();
    EXPECT_TRUE(bare.host->mask().isEmpty());
    EXPECT_EQ(bare.host->size(), QSize(320, 240));
}

TEST(Clearpane, NewMaskColourWaitsForRefreshOrActivation) {
    Form form;
    form.host->show();
    form.pane->setMaskColor(Qt::red);
    ExpectShapeOf(form.host->mask(), CornerPicture(), kGrey);
    form.pane->refresh();
    ExpectShapeOf(form.host->mask(), CornerPicture(), Qt::red);

    form.pane->setMaskColor(kGrey);
    Activate(form.host.get());
    ExpectShapeOf(form.host->mask(), CornerPicture(), kGrey);
}

TEST(Clearpane, TwoControlsOnOneHostEachWarnOnceAndAllStop) {
    Form form;
    auto* second = new Clearpane(form.host.get());
    form.host->show();
    Activate(form.host.get());
    const auto boxes = form.host->findChildren<QMessageBox*>();
    ASSERT_EQ(boxes.size(), 2);
    for (QMessageBox* box : boxes) {
        EXPECT_EQ(box->windowTitle(), "Multiple Clearpane Controls");
        EXPECT_EQ(box->text(),
                  "Only one Clearpane control is allowed or needed on a single form.\n\n"
                  "All Clearpane functionality will be disabled for this form.");
        EXPECT_EQ(box->icon(), QMessageBox::Warning);
        EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
    }
    EXPECT_TRUE(form.pane->isDisabled());
    EXPECT_TRUE(second->isDisabled());
    EXPECT_TRUE(form.host->mask().isEmpty());
    EXPECT_EQ(form.host->size(), QSize(320, 240));

    form.pane->setAutoDrag(Clearpane::Always);
    const QPoint start = form.host->pos();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(50, 50),
                      form.host->mapToGlobal(QPointF(50, 50)), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(form.host.get(), &press);
    QMouseEvent move(QEvent::MouseMove, QPointF(90, 70), form.host->mapToGlobal(QPointF(90, 70)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form.host.get(), &move);
    EXPECT_EQ(form.host->pos(), start);
    form.pane->popupSysMenu(0, 10, 10);
    EXPECT_FALSE(form.pane->systemMenu()->isVisible());
}

TEST(Clearpane, PropertyMapOmitsDefaultsAndRoundTrips) {
    Clearpane fresh;
    EXPECT_TRUE(fresh.writeProperties().isEmpty());
    EXPECT_EQ(fresh.autoDrag(), Clearpane::WhenTransparent);
    EXPECT_TRUE(fresh.transparent());
    EXPECT_EQ(fresh.maskColor(), kGrey);

    Clearpane edited;
    edited.setMaskColor(QColor(0, 255, 0));
    edited.setAutoDrag(7);
    edited.setTransparent(false);
    const Clearpane::PropertyBag bag = edited.writeProperties();
    ASSERT_EQ(bag.size(), 3);
    EXPECT_EQ(bag[0].first, "AutoDrag");
    EXPECT_EQ(bag[1].first, "Transparent");
    EXPECT_EQ(bag[2].first, "MaskColor");

    Form form;
    form.pane->readProperties(bag);
    EXPECT_EQ(form.pane->autoDrag(), 7);
    EXPECT_FALSE(form.pane->transparent());
    EXPECT_EQ(form.pane->maskColor(), QColor(0, 255, 0));
    EXPECT_EQ(form.pane->writeProperties(), bag);

    form.pane->readProperties({{"Transparent", false}});
    EXPECT_EQ(form.pane->autoDrag(), Clearpane::WhenTransparent);
    EXPECT_EQ(form.pane->maskColor(), kGrey);
    EXPECT_EQ(form.pane->writeProperties(), (Clearpane::PropertyBag{{"Transparent", false}}));
}

TEST(Clearpane, ReadingPropertiesShapesTheHostBeforeItIsShown) {
    Form form;
    form.pane->readProperties({});
    EXPECT_EQ(form.host->size(), QSize(200, 100));
    ExpectShapeOf(form.host->mask(), CornerPicture(), kGrey);
}

TEST(Clearpane, DesignModeKeepsItsSizeAndLeavesTheHostAlone) {
    Form form;
    form.pane->setDesignMode(true);
    form.pane->readProperties({{"MaskColor", QColor(Qt::red)}});
    form.host->show();
    Activate(form.host.get());
    form.pane->refresh();
    EXPECT_EQ(form.pane->size(), QSize(Clearpane::DesignSize, Clearpane::DesignSize));
    form.pane->resize(100, 50);
    EXPECT_EQ(form.pane->size(), QSize(Clearpane::DesignSize, Clearpane::DesignSize));
    EXPECT_TRUE(form.host->mask().isEmpty());
    EXPECT_EQ(form.host->size(), QSize(320, 240));
    EXPECT_EQ(form.pane->maskColor(), QColor(Qt::red));
    // Its own picture shows with the grey see-through.
    EXPECT_FALSE(form.pane->mask().isEmpty());
    EXPECT_FALSE(form.pane->mask().contains(QPoint(0, 0)));
}

// A left press followed by a move drags the host only as AutoDrag and Transparent allow.
TEST(Clearpane, DragsTheHostAsAutoDragAllows) {
    struct Case {
        int autoDrag;
        bool transparent;
        Qt::MouseButton button;
        bool moves;
    };
    const Case cases[] = {
        {Clearpane::Always, false, Qt::LeftButton, true},
        {Clearpane::WhenTransparent, true, Qt::LeftButton, true},
        {Clearpane::WhenTransparent, false, Qt::LeftButton, false},
        {Clearpane::Never, true, Qt::LeftButton, false},
        {5, true, Qt::LeftButton, false},
        {Clearpane::Always, true, Qt::RightButton, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.autoDrag << " " << c.transparent << " " << c.button);
        Form form;
        form.host->show();
        form.pane->setAutoDrag(c.autoDrag);
        form.pane->setTransparent(c.transparent);
        const QPoint start = form.host->pos();
        // Pressed on the control itself (which covers the picture), moved over the host.
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(60, 40),
                          form.host->mapToGlobal(QPointF(60, 40)), c.button, c.button,
                          Qt::NoModifier);
        QApplication::sendEvent(form.pane, &press);
        QMouseEvent move(QEvent::MouseMove, QPointF(90, 70),
                         form.host->mapToGlobal(QPointF(90, 70)), Qt::NoButton, c.button,
                         Qt::NoModifier);
        QApplication::sendEvent(form.pane, &move);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(90, 70),
                            form.host->mapToGlobal(QPointF(90, 70)), c.button, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(form.pane, &release);
        EXPECT_EQ(form.host->pos(), c.moves ? start + QPoint(30, 30) : start);
    }
}

TEST(Clearpane, SystemMenuOpensAtThePointAndItsCommandRunsQueued) {
    Form form;
    form.host->move(100, 100);
    form.host->show();
    form.pane->popupSysMenu(0, 20);
    QMenu* menu = form.pane->systemMenu();
    ASSERT_TRUE(menu->isVisible());
    EXPECT_EQ(menu->pos(), form.host->mapToGlobal(QPoint(20, 0)));
    QStringList texts;
    QAction* close = nullptr;
    for (QAction* action : menu->actions()) {
        if (action->isSeparator()) continue;
        texts << action->text();
        if (action->text() == "&Close") close = action;
    }
    EXPECT_EQ(texts,
              (QStringList{"&Restore", "&Move", "&Size", "Mi&nimize", "Ma&ximize", "&Close"}));
    EXPECT_FALSE(menu->actions().first()->isEnabled());  // Restore, while the window is normal

    ASSERT_NE(close, nullptr);
    close->trigger();
    EXPECT_TRUE(form.host->isVisible());
    QApplication::processEvents();
    EXPECT_FALSE(form.host->isVisible());
}

// A shaped host is its picture: the menu offers neither Size nor Maximize, which would leave the
// picture in a corner of a larger, invisible window. Unshaped, the host may take any size.
TEST(Clearpane, AShapedHostOffersNoOtherSize) {
    Form form;
    form.host->show();
    const auto enabled = [&](const QString& text) {
        form.pane->popupSysMenu(0, 20, 20);
        bool on = false;
        for (QAction* action : form.pane->systemMenu()->actions())
            if (action->text() == text) on = action->isEnabled();
        form.pane->systemMenu()->hide();
        return on;
    };
    EXPECT_FALSE(enabled(QStringLiteral("Ma&ximize")));
    EXPECT_FALSE(enabled(QStringLiteral("&Size")));
    EXPECT_TRUE(enabled(QStringLiteral("&Move")));
    EXPECT_TRUE(enabled(QStringLiteral("Mi&nimize")));
    form.pane->setTransparent(false);
    EXPECT_TRUE(enabled(QStringLiteral("Ma&ximize")));
    EXPECT_TRUE(enabled(QStringLiteral("&Size")));
}

// Qt's texts in another language, as a host program installs them: here only the system menu's.
class MenuTranslator : public QTranslator {
public:
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source, const char*, int) const override {
        const std::map<QString, QString> chinese = {
            {"&Restore", "还原(&R)"},    {"&Move", "移动(&M)"},       {"&Size", "大小(&S)"},
            {"Mi&nimize", "最小化(&N)"}, {"Ma&ximize", "最大化(&X)"}, {"&Close", "关闭(&C)"}};
        const auto it = chinese.find(QString::fromUtf8(source));
        return QLatin1String(context) == QLatin1String("QMdiSubWindow") && it != chinese.end()
                   ? it->second
                   : QString();
    }
};

TEST(Clearpane, SystemMenuSpeaksTheLanguageTheHostGaveQtsTexts) {
    Form form;
    form.host->show();
    const auto shownTexts = [&] {
        form.pane->popupSysMenu(0, 20, 20);
        QStringList texts;
        for (QAction* action : form.pane->systemMenu()->actions())
            if (!action->isSeparator()) texts << action->text();
        form.pane->systemMenu()->hide();
        return texts;
    };
    const QStringList english{"&Restore", "&Move", "&Size", "Mi&nimize", "Ma&ximize", "&Close"};
    EXPECT_EQ(shownTexts(), english);
    // The host switches to Chinese while it runs, and back.
    MenuTranslator chinese;
    QCoreApplication::installTranslator(&chinese);
    EXPECT_EQ(shownTexts(), (QStringList{"还原(&R)", "移动(&M)", "大小(&S)", "最小化(&N)",
                                         "最大化(&X)", "关闭(&C)"}));
    QCoreApplication::removeTranslator(&chinese);
    EXPECT_EQ(shownTexts(), english);
}

}  // namespace
