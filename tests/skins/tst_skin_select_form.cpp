/*
 * Drives the skin chooser mostly through the program that creates it, against a program folder
 * that each test fills itself. The list is read when the chooser is created, so a test writes its
 * skins before it first calls skinSelectForm(). After that, select() moves the current row, which
 * brings up the preview, and a direct call to the double-click handler applies the skin. The last
 * test builds a chooser by itself and watches its signal instead.
 */
#include "support/FormLabel.h"
#include "support/WidgetFixture.h"

#include "app/Program.h"
#include "forms/Twips.h"
#include "platform/screen/NullWindowSystem.h"
#include "skins/skinSelect_FORM.h"

#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QtTest>

class tst_skin_select_form : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void controls();
    void listsSkinFoldersOnceAtCreation();
    void missingSkinFolderListsNothing();
    void selectionPreviewsAndFits_data();
    void selectionPreviewsAndFits();
    void builtInBarAfterOwnBar();
    void faceMissingBreaksNothing();
    void doubleClickAppliesAndRecords();
    void doubleClickOnIncompleteSkinRecordsNothing();
    void nothingSelectedDoesNothing();
    void escapeHidesWhereverTheFocusIs();
    void closeBoxDestroysAndNextTouchCreatesAnew();
    void asksForTheSkinWithoutAWidget();

private:
    void select(const QString &name);
    // The one object owned here; the three pointers below point into it and are valid only between
    // init() and cleanup().
    WidgetFixture *widget = nullptr;
    ProgramFolderFixture *dir = nullptr;
    main_FORM *form = nullptr;
    Program *program = nullptr;
};

// Qt Test runs this before each test function and each data row, so no skin folder, setting or
// chooser carries over from one to the next.
void tst_skin_select_form::init()
{
    widget = new WidgetFixture;
    dir = &widget->dir;
    form = &widget->form;
    program = &widget->program;
    widget->readyForSkins();
}

void tst_skin_select_form::cleanup()
{
    delete widget;
}

// Changes the current row as a user would, without calling the click handler. A name that is
// missing or listed twice fails the comparison, which returns from this helper only; the calling
// test goes on with the old selection.
void tst_skin_select_form::select(const QString &name)
{
    QListWidget *list = program->skinSelectForm()->skinList_LST;
    const QList<QListWidgetItem *> items = list->findItems(name, Qt::MatchExactly);
    QCOMPARE(items.size(), 1);
    list->setCurrentItem(items.first());
}

void tst_skin_select_form::controls()
{
    skinSelect_FORM *chooser = program->skinSelectForm();
    QCOMPARE(chooser->windowTitle(), QStringLiteral("背景選択"));
    QCOMPARE(chooser->size(), QSize(px(4095), px(2640)));
    // The three headings share one object name, so a search by name has to give all of them; the
    // array and the index property then tell them apart.
    const QList<QLabel *> headings = chooser->findChildren<QLabel *>(QStringLiteral("Label1"));
    QCOMPARE(headings.size(), 3);
    const QStringList captions = {QStringLiteral("スキン名："),
                                  QStringLiteral("残量メータースキン："),
                                  QStringLiteral("スキン名：")};
    const QList<QPoint> places = {{0, px(40)}, {px(2040), px(45)}, {px(2040), px(520)}};
    for (int index = 0; index < 3; ++index) {
        QLabel *label = chooser->Label1[index];
        QCOMPARE(label->property("index").toInt(), index);
        QCOMPARE(label->text(), captions.at(index));
        QCOMPARE(label->pos(), places.at(index));
    }
    // These controls are looked up by object name and not through the members, so the names are
    // checked along with the places.
    QCOMPARE(chooser->findChild<QListWidget *>(QStringLiteral("skinList_LST"))->geometry(),
             QRect(0, px(240), px(1935), px(2400)));
    QCOMPARE(chooser->findChild<QLabel *>(QStringLiteral("bar_PCT"))->geometry(),
             QRect(px(2040), px(240), px(2055), px(255)));
    QCOMPARE(chooser->findChild<QLabel *>(QStringLiteral("facePreview_PCT"))->pos(),
             QPoint(px(2040), px(720)));
    // Asking the program for the chooser creates it but does not show it.
    QVERIFY(!chooser->isVisible());
}

void tst_skin_select_form::listsSkinFoldersOnceAtCreation()
{
    for (const char *name : {"beta", "alpha", ".svn", ".hidden"})
        QVERIFY(QDir().mkpath(dir->file(QStringLiteral("skin/") + QString::fromLatin1(name))));
    // A plain file beside the folders must not be listed, nor the two folders whose names begin
    // with a dot.
    dir->write(QStringLiteral("skin/readme.txt"), "not a skin");
    QListWidget *list = program->skinSelectForm()->skinList_LST;
    QStringList names;
    for (int row = 0; row < list->count(); ++row)
        names.append(list->item(row)->text());
    // Sorted here because the order of the rows is not part of this check.
    names.sort();
    QCOMPARE(names, QStringList({QStringLiteral("alpha"), QStringLiteral("beta")}));

    // Folders added later show only in a chooser created anew.
    QVERIFY(QDir().mkpath(dir->file(QStringLiteral("skin/gamma"))));
    // The second request returns the chooser that already exists, so it still counts two rows
    // although three listable folders are now there.
    QCOMPARE(program->skinSelectForm()->skinList_LST->count(), 2);
}

void tst_skin_select_form::missingSkinFolderListsNothing()
{
    QCOMPARE(program->skinSelectForm()->skinList_LST->count(), 0);
}

void tst_skin_select_form::selectionPreviewsAndFits_data()
{
    QTest::addColumn<QSize>("face");
    QTest::addColumn<QSize>("outerTw");
    // The expected sizes include the window frame. One pixel is 15 twips here: a face 200 wide
    // gives 2040 + 3000 + 100 = 5140, one 100 wide gives 2040 + 1500 + 100 = 3640.
    QTest::newRow("taller than the list") << QSize(200, 180) << QSize(5140, 3810);
    QTest::newRow("lower than the list") << QSize(100, 66) << QSize(3640, 3020);
    // The boundary case: 160 pixels are 2400 twips, exactly the height of the list. The window
    // keeps the height of 3020 that the lower face gets; only a face above 2400 makes it taller.
    QTest::newRow("as high as the list") << QSize(100, 160) << QSize(3640, 3020);
}

void tst_skin_select_form::selectionPreviewsAndFits()
{
    QFETCH(QSize, face);
    QFETCH(QSize, outerTw);
    widget->writeSkin(QStringLiteral("one"), "FontColor=0\r\n", face);
    skinSelect_FORM *chooser = program->skinSelectForm();
    chooser->move(40, 30);
    select(QStringLiteral("one"));
    QCOMPARE(chooser->facePreview_PCT->size(), face);
    QCOMPARE(chooser->facePreview_PCT->pixmap().size(), face);
    // The frame depends on the window system, so it is measured and added to the inner size before
    // comparing with the outer one.
    const QSize frame = chooser->frameGeometry().size() - chooser->geometry().size();
    QCOMPARE(chooser->size() + frame, QSize(px(outerTw.width()), px(outerTw.height())));
    // Fitting the window to the face changes its size but must leave it where it was moved to.
    QCOMPARE(chooser->pos(), QPoint(40, 30));
    QCOMPARE(chooser->skinList_LST->size(), QSize(px(1935), px(2400)));
    // Previewing applies nothing.
    QVERIFY(program->settings().backPicture.isEmpty());
    QVERIFY(form->size() != face);
}

void tst_skin_select_form::builtInBarAfterOwnBar()
{
    widget->writeSkin(QStringLiteral("own"), "FontColor=0\r\n", QSize(150, 92), true);
    widget->writeSkin(QStringLiteral("plain"), "FontColor=0\r\n");
    skinSelect_FORM *chooser = program->skinSelectForm();
    select(QStringLiteral("own"));
    // The first skin brings its own bar picture, recognised by its magenta corner; without this
    // check the next step could pass with the bar never having changed.
    QCOMPARE(chooser->bar_PCT->pixmap().toImage().pixelColor(0, 0), QColor(Qt::magenta));
    select(QStringLiteral("plain"));
    // Equal cache keys mean that both labels share the same pixmap, which is stricter than two
    // pictures that look alike.
    QCOMPARE(chooser->bar_PCT->pixmap().cacheKey(),
             findLabel(*form, "bakBar_PCT")->pixmap().cacheKey());
    QCOMPARE(chooser->bar_PCT->size(), QSize(px(2055), px(255)));
}

void tst_skin_select_form::faceMissingBreaksNothing()
{
    widget->writeSkin(QStringLiteral("good"), "FontColor=0\r\n", QSize(200, 180));
    QVERIFY(QDir().mkpath(dir->file(QStringLiteral("skin/empty"))));
    skinSelect_FORM *chooser = program->skinSelectForm();
    // A skin with a face comes first, so that there is a picture and a fitted size for the empty
    // folder to reset.
    select(QStringLiteral("good"));
    select(QStringLiteral("empty"));
    // No picture from the previous skin stays to mislead.
    QVERIFY(chooser->facePreview_PCT->pixmap().isNull());
    QCOMPARE(chooser->facePreview_PCT->size(), QSize(px(2055), px(1335)));
    const QSize frame = chooser->frameGeometry().size() - chooser->geometry().size();
    // Without a face the preview falls back to 2055 by 1335 twips and the window to 4195 by 3020,
    // the height again following from the list.
    QCOMPARE(chooser->size() + frame, QSize(px(2040 + 2055 + 100), px(240 + 2400 + 380)));
}

void tst_skin_select_form::doubleClickAppliesAndRecords()
{
    widget->writeSkin(QStringLiteral("one"), "FontColor=FFFFFF\r\n", QSize(200, 120));
    skinSelect_FORM *chooser = program->skinSelectForm();
    chooser->show();
    select(QStringLiteral("one"));
    // The handler is called directly, so it works from the list's current row and needs no mouse
    // position.
    chooser->skinList_LST_DblClick();
    QCOMPARE(form->size(), QSize(200, 120));
    QCOMPARE(program->settings().backPicture, QStringLiteral("one"));
    QVERIFY(chooser->isVisible());
}

void tst_skin_select_form::doubleClickOnIncompleteSkinRecordsNothing()
{
    widget->writeSkin(QStringLiteral("good"), "FontColor=0\r\n", QSize(200, 120));
    widget->writeSkin(QStringLiteral("broken"), "PowerSource=1\r\nFontColor=0\r\n");
    skinSelect_FORM *chooser = program->skinSelectForm();
    select(QStringLiteral("good"));
    chooser->skinList_LST_DblClick();
    // Taken after a complete skin was applied, so a broken skin that changed something before
    // failing, or that fell back to the built-in look, would differ from it.
    const WidgetFixture::SkinState before = widget->skinState();
    select(QStringLiteral("broken"));
    chooser->skinList_LST_DblClick();
    QCOMPARE(program->settings().backPicture, QStringLiteral("good"));
    QVERIFY(widget->skinState() == before);
}

void tst_skin_select_form::nothingSelectedDoesNothing()
{
    widget->writeSkin(QStringLiteral("one"), "FontColor=0\r\n");
    skinSelect_FORM *chooser = program->skinSelectForm();
    const QSize size = chooser->size();
    // Both handlers run with no current row; they must return without resizing the window or
    // recording a name.
    chooser->skinList_LST_Click();
    chooser->skinList_LST_DblClick();
    QCOMPARE(chooser->size(), size);
    QVERIFY(program->settings().backPicture.isEmpty());
}

void tst_skin_select_form::escapeHidesWhereverTheFocusIs()
{
    widget->writeSkin(QStringLiteral("one"), "FontColor=0\r\n");
    skinSelect_FORM *chooser = program->skinSelectForm();
    // The list can take key presses before the window sees them, so Escape is tried on the list
    // and on the window itself.
    for (QWidget *target : QList<QWidget *>{chooser->skinList_LST, chooser}) {
        chooser->show();
        chooser->activateWindow();
        // Keyboard focus takes effect only in an active window, so the test waits for activation
        // before setting it.
        QVERIFY(QTest::qWaitForWindowActive(chooser));
        target->setFocus();
        QTest::keyClick(target, Qt::Key_Escape);
        QVERIFY2(!chooser->isVisible(), qPrintable(target->objectName()));
    }
    // Hidden, not destroyed: the list stays.
    QVERIFY(program->hasSkinSelectForm());
    QCOMPARE(chooser->skinList_LST->count(), 1);
}

void tst_skin_select_form::closeBoxDestroysAndNextTouchCreatesAnew()
{
    // A QPointer turns null when its object is destroyed, which lets the test see the deletion
    // without touching freed memory.
    QPointer<skinSelect_FORM> first = program->skinSelectForm();
    first->show();
    QVERIFY(QDir().mkpath(dir->file(QStringLiteral("skin/later"))));
    first->close();
    // The deletion may wait for the event loop, so this check keeps processing events until the
    // pointer is null or the time runs out.
    QTRY_VERIFY(first.isNull());
    QVERIFY(!program->hasSkinSelectForm());
    // The folder made while the first chooser was open appears now, because a new chooser reads
    // the directory again.
    QCOMPARE(program->skinSelectForm()->skinList_LST->count(), 1);
}

// The chooser on its own lists the folder it is given and asks for the skin double-clicked;
// whether that skin applies is for whoever listens.
void tst_skin_select_form::asksForTheSkinWithoutAWidget()
{
    widget->writeSkin(QStringLiteral("one"), "FontColor=0\r\n");
    QPixmap builtIn(10, 4);
    builtIn.fill(Qt::red);
    // Declared before the chooser that is given it, so it is destroyed after the chooser.
    NullWindowSystem windows;
    skinSelect_FORM chooser(windows);
    chooser.setPreviewSource(dir->file(QStringLiteral("skin")), builtIn);
    chooser.Form_Load(dir->file(QStringLiteral("skin")));
    QSignalSpy chosen(&chooser, &skinSelect_FORM::skinChosen);
    QCOMPARE(chooser.skinList_LST->count(), 1);
    chooser.skinList_LST->setCurrentRow(0);
    // The skin has no bar of its own, so the picture passed to setPreviewSource() is shown, and as
    // the same shared pixmap.
    QCOMPARE(chooser.bar_PCT->pixmap().cacheKey(), builtIn.cacheKey());
    chooser.skinList_LST_DblClick();
    QCOMPARE(chosen.size(), 1);
    QCOMPARE(chosen.at(0).at(0).toString(), QStringLiteral("one"));
    // This chooser is not the program's, so the request ends at the spy and no skin name is
    // recorded.
    QVERIFY(program->settings().backPicture.isEmpty());
}

QTEST_MAIN(tst_skin_select_form)
#include "tst_skin_select_form.moc"
