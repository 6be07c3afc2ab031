/*
 * Writes small skins into a test folder, applies them with SetObjectPosition, and checks the
 * labels and window they produce. A skin is a folder with face.bmp, position.txt and, if it has
 * its own bar, progressbar.bmp. The tests of good skins compare sizes, places, colours and
 * pixmaps; those of bad ones take a snapshot of the widget's state before the call and demand the
 * same state after it. A fresh widget is built before every test and deleted after it, so no skin
 * carries over into the next.
 */
#include "support/FormLabel.h"
#include "support/WidgetFixture.h"

#include "app/Program.h"
#include "log/debug_FORM.h"

#include <QLabel>
#include <QtTest>

// Applying a skin to the widget, and refusing one that is not complete.
class tst_set_object_position : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls init() before and cleanup() after every test function, and for every row of a
    // data-driven one.
    void init();
    void cleanup();

    void faceSizesTheWindow();
    void placesFromTheSkin();
    void fontColorReachesTheNineLabels();
    void ownBarThenBuiltInBar();
    void switchKeepsPlacesTheSecondSkinLacks();
    void progressBarColorChangesNothing();
    void incompleteSkinLeavesTheWidget_data();
    void incompleteSkinLeavesTheWidget();
    void incompleteAfterAppliedSkinKeepsThatSkin();

private:
    // The one owning pointer. The three below point into this object and are valid only between
    // init() and cleanup().
    WidgetFixture *widget = nullptr;
    ProgramFolderFixture *dir = nullptr;
    main_FORM *form = nullptr;
    Program *program = nullptr;
};

void tst_set_object_position::init()
{
    widget = new WidgetFixture;
    dir = &widget->dir;
    form = &widget->form;
    program = &widget->program;
    // Done before any test body runs, so snapshots taken there already include this preparation.
    widget->readyForSkins();
}

void tst_set_object_position::cleanup()
{
    // Qt Test runs cleanup() after a failed check as well, so the widget is freed even when a test
    // leaves early.
    delete widget;
}

// The size of the face bitmap decides the size of the window; the base picture and the mask must
// cover it from corner to corner.
void tst_set_object_position::faceSizesTheWindow()
{
    widget->writeSkin(QStringLiteral("big"), "FontColor=0\r\n", QSize(200, 120));
    QVERIFY(program->SetObjectPosition(QStringLiteral("big")));
    QCOMPARE(form->size(), QSize(200, 120));
    QCOMPARE(findLabel(*form, "base_PCT")->size(), QSize(200, 120));
    QCOMPARE(findLabel(*form, "mask_LBL")->geometry(), QRect(0, 0, 200, 120));
}

// One skin sets all four places. Captions go where the skin says, while values, frame and
// percentages are placed relative to other labels, so the expected numbers use measured label
// sizes and not fixed ones.
void tst_set_object_position::placesFromTheSkin()
{
    // The third number of PowerSource is surplus and must be ignored: the caption lands at 20,30.
    widget->writeSkin(QStringLiteral("s"),
                      "PowerSource=20,30,99\r\nBatteryStatus=21,46\r\nBatteryTime=22,62\r\n"
                      "ProgressBar=10,80\r\nFontColor=0\r\n");
    QVERIFY(program->SetObjectPosition(QStringLiteral("s")));
    // The height of the 0 % label matters because the bar is placed below the line the skin names,
    // by exactly this much.
    const int h = findLabel(*form, "barPercente0_LBL")->height();
    QCOMPARE(findLabel(*form, "powerSourceCAP_LBL")->pos(), QPoint(20, 30));
    QCOMPARE(findLabel(*form, "batteryStatusCAP_LBL")->pos(), QPoint(21, 46));
    QCOMPARE(findLabel(*form, "batteryTimeCAP_LBL")->pos(), QPoint(22, 62));
    // A value label starts where its caption ends, on the same height.
    QCOMPARE(findLabel(*form, "powerSource_LBL")->pos(),
             QPoint(20 + findLabel(*form, "powerSourceCAP_LBL")->width(), 30));
    QCOMPARE(findLabel(*form, "batteryTime_LBL")->pos(),
             QPoint(22 + findLabel(*form, "batteryTimeCAP_LBL")->width(), 62));
    QCOMPARE(findLabel(*form, "barBase_PCT")->pos(), QPoint(10, 80 + h));
    // The bar sits at the corner of its frame and has no width yet.
    QCOMPARE(findLabel(*form, "bar_PCT")->geometry(),
             QRect(10, 80 + h, 0, findLabel(*form, "bar_PCT")->height()));
    // The label's bottom is one pixel above the frame: 80 + h, less its own height h, less 1,
    // gives 79.
    QCOMPARE(findLabel(*form, "barPercente0_LBL")->pos(), QPoint(10, 79));
    const QRect frame = findLabel(*form, "barBase_PCT")->geometry();
    QCOMPARE(findLabel(*form, "barPercente100_LBL")->geometry().right(), frame.right());
    QCOMPARE(findLabel(*form, "barPercente100_LBL")->y(),
             frame.y() - findLabel(*form, "barPercente100_LBL")->height() - 1);
    const QRect percent = findLabel(*form, "batteryLifePercent_LBL")->geometry();
    // Left and right gaps may differ by one pixel, since an odd remainder cannot be halved evenly.
    QVERIFY(qAbs((percent.left() - frame.left()) - (frame.right() - percent.right())) <= 1);
}

// FontColor stands twice and the later line wins, so blue or red from the first line would show up
// as a failure.
void tst_set_object_position::fontColorReachesTheNineLabels()
{
    widget->writeSkin(QStringLiteral("white"), "FontColor=0000FF\r\nFontColor=FFFFFF\r\n");
    QVERIFY(program->SetObjectPosition(QStringLiteral("white")));
    for (QLabel *label : widget->colouredLabels()) {
        QCOMPARE(label->palette().color(label->foregroundRole()), QColor(Qt::white));
    }
}

// A skin without a bar picture must bring back the built-in one, not keep the bar of the skin
// before it.
void tst_set_object_position::ownBarThenBuiltInBar()
{
    // The final argument gives this skin a progressbar.bmp, recognised below by its magenta
    // corner; the second skin has none.
    widget->writeSkin(QStringLiteral("own"), "FontColor=0\r\n", QSize(150, 92), true);
    widget->writeSkin(QStringLiteral("plain"), "FontColor=0\r\n");
    // Equal cache keys mean the very same pixmap, which is stricter than two pictures that look
    // alike. bakBar_PCT holds the built-in bar and must not change when a skin brings its own.
    const qint64 builtIn = findLabel(*form, "bakBar_PCT")->pixmap().cacheKey();

    QVERIFY(program->SetObjectPosition(QStringLiteral("own")));
    QCOMPARE(findLabel(*form, "bar_PCT")->pixmap().toImage().pixelColor(0, 0), QColor(Qt::magenta));
    QVERIFY(program->SetObjectPosition(QStringLiteral("plain")));
    QCOMPARE(findLabel(*form, "bar_PCT")->pixmap().cacheKey(), builtIn);
    QCOMPARE(findLabel(*form, "bakBar_PCT")->pixmap().cacheKey(), builtIn);
}

// Places a skin does not name stay as the previous skin left them, so the result can depend on the
// order in which skins are applied. Here PowerSource and ProgressBar survive, while BatteryTime
// and the colour come from the second.
void tst_set_object_position::switchKeepsPlacesTheSecondSkinLacks()
{
    widget->writeSkin(QStringLiteral("first"),
                      "PowerSource=30,5\r\nProgressBar=10,80\r\nFontColor=FF0000\r\n");
    widget->writeSkin(QStringLiteral("second"), "BatteryTime=50,60\r\nFontColor=00FF00\r\n");
    QVERIFY(program->SetObjectPosition(QStringLiteral("first")));
    // Noted after the first skin, because the frame's place also depends on a label's height.
    const QPoint bar = findLabel(*form, "barBase_PCT")->pos();
    QVERIFY(program->SetObjectPosition(QStringLiteral("second")));
    QCOMPARE(findLabel(*form, "powerSourceCAP_LBL")->pos(), QPoint(30, 5));
    QCOMPARE(findLabel(*form, "batteryTimeCAP_LBL")->pos(), QPoint(50, 60));
    QCOMPARE(findLabel(*form, "barBase_PCT")->pos(), bar);
    QCOMPARE(findLabel(*form, "powerSource_LBL")
                 ->palette()
                 .color(findLabel(*form, "powerSource_LBL")->foregroundRole()),
             QColor(Qt::green));
}

// ProgressBarColor is accepted without stopping the skin, but it has no visible effect: two skins
// that differ in this line alone give the same state.
void tst_set_object_position::progressBarColorChangesNothing()
{
    widget->writeSkin(QStringLiteral("a"), "PowerSource=3,4\r\nFontColor=0\r\n");
    widget->writeSkin(QStringLiteral("b"),
                      "PowerSource=3,4\r\nProgressBarColor=FF00FF\r\nFontColor=0\r\n");
    QVERIFY(program->SetObjectPosition(QStringLiteral("a")));
    WidgetFixture::SkinState withoutIt = widget->skinState();
    QVERIFY(program->SetObjectPosition(QStringLiteral("b")));
    WidgetFixture::SkinState withIt = widget->skinState();
    // The faces are different files; everything else must match.
    withoutIt.face = withIt.face = 0;
    QVERIFY(withIt == withoutIt);
}

void tst_set_object_position::incompleteSkinLeavesTheWidget_data()
{
    QTest::addColumn<QString>("name");
    // Says how to damage the complete skin: a bare file name removes that file, name=content
    // overwrites it, and an empty text leaves the skin whole.
    QTest::addColumn<QString>("spoil");
    // A piece of text the log line must contain, so that the user learns what was wrong.
    QTest::addColumn<QString>("problem");
    QTest::newRow("no face") << "s"
                             << "face.bmp"
                             << "face.bmp";
    QTest::newRow("no position.txt") << "s"
                                     << "position.txt"
                                     << "position.txt";
    QTest::newRow("unreadable face") << "s"
                                     << "face.bmp=junk"
                                     << "face.bmp";
    QTest::newRow("unreadable progressbar.bmp") << "s"
                                                << "progressbar.bmp=junk"
                                                << "progressbar.bmp";
    QTest::newRow("a blank line") << "s"
                                  << "position.txt=FontColor=0\r\n\r\nPowerSource=1,1\r\n"
                                  << "blank";
    // The FontColor line is valid here, so the refusal can come from nothing but the missing
    // comma.
    QTest::newRow("a value without ,") << "s"
                                       << "position.txt=PowerSource=5\r\nFontColor=0\r\n"
                                       << "PowerSource";
    QTest::newRow("a coordinate that is no number")
        << "s"
        << "position.txt=ProgressBar=5,x\r\nFontColor=0\r\n"
        << "ProgressBar";
    QTest::newRow("bad hex") << "s"
                             << "position.txt=FontColor=white\r\n"
                             << "FontColor";
    // Places may be left out, but FontColor may not.
    QTest::newRow("no FontColor") << "s"
                                  << "position.txt=PowerSource=1,2\r\n"
                                  << "FontColor";
    // A missing folder is reported through the first file not found in it, face.bmp.
    QTest::newRow("a missing folder") << "nothing"
                                      << ""
                                      << "face.bmp";
    // From here on the skin itself is whole and the name is at fault: it must be the name of one
    // folder directly under skin.
    QTest::newRow("a path up") << "../x"
                               << ""
                               << "single folder";
    QTest::newRow("a path down") << "s/x"
                                 << ""
                                 << "single folder";
    QTest::newRow("a backslash") << "s\\x"
                                 << ""
                                 << "single folder";
    QTest::newRow("dot") << "."
                         << ""
                         << "single folder";
    QTest::newRow("dot dot") << ".."
                             << ""
                             << "single folder";
    QTest::newRow("empty") << ""
                           << ""
                           << "single folder";
}

// A refused skin must change nothing on the widget and add exactly one line to the log.
void tst_set_object_position::incompleteSkinLeavesTheWidget()
{
    QFETCH(QString, name);
    QFETCH(QString, spoil);
    QFETCH(QString, problem);
    widget->writeSkin(QStringLiteral("s"), "PowerSource=1,2\r\nProgressBar=3,4\r\nFontColor=FF\r\n",
                      QSize(120, 60));
    // Every name that is no single folder would otherwise reach a complete skin.
    const QByteArray face = dir->read(QStringLiteral("skin/s/face.bmp"));
    // Each folder is one that a bad name would lead to: ../x leads to x/, two dots to the program
    // folder, a single dot or an empty name to skin/. With a face and a position file in each,
    // only the check of the name can refuse them.
    for (const QString &folder : {QStringLiteral("x/"), QStringLiteral(""), QStringLiteral("skin/"),
                                  QStringLiteral("skin/s/x/"), QStringLiteral("skin/s\\x/")}) {
        dir->write(folder + QStringLiteral("face.bmp"), face);
        dir->write(folder + QStringLiteral("position.txt"), "FontColor=FF\r\n");
    }
    if (!spoil.isEmpty()) {
        // The split is at the first equals sign, so position.txt=FontColor=white gives the file
        // position.txt with the content FontColor=white.
        const QString file = spoil.section(u'=', 0, 0);
        const QString path = QStringLiteral("skin/s/") + file;
        if (spoil.contains(u'='))
            dir->write(path, spoil.section(u'=', 1).toLatin1());
        else
            QVERIFY(QFile::remove(dir->file(path)));
    }

    // Taken after the files are written and just before the call, so that any difference comes
    // from SetObjectPosition.
    const WidgetFixture::SkinState before = widget->skinState();
    const QString logBefore = program->debugForm()->logText();
    QVERIFY(!program->SetObjectPosition(name));
    QVERIFY(widget->skinState() == before);

    // Cuts off what was logged earlier, so that the count below covers this call alone.
    const QString added = program->debugForm()->logText().mid(logBefore.size());
    QCOMPARE(added.count(QStringLiteral("\r\n")), 1);
    QVERIFY(added.endsWith(QStringLiteral("\r\n")));
    // The name stands in quotation marks, which keeps even an empty name visible in the log.
    QVERIFY2(added.contains(u'"' + name + u'"'), qPrintable(added));
    QVERIFY2(added.contains(problem), qPrintable(added));
}

// The same promise when a skin is already in use. The bad skin's PowerSource=1,1 is valid and
// comes before the broken colour, so applying line by line would already have moved the caption
// from 40,4; everything has to be checked before anything is changed.
void tst_set_object_position::incompleteAfterAppliedSkinKeepsThatSkin()
{
    widget->writeSkin(QStringLiteral("good"), "PowerSource=40,4\r\nFontColor=FFFFFF\r\n",
                      QSize(180, 100), true);
    widget->writeSkin(QStringLiteral("bad"), "PowerSource=1,1\r\nFontColor=xyz\r\n");
    QVERIFY(program->SetObjectPosition(QStringLiteral("good")));
    const WidgetFixture::SkinState before = widget->skinState();
    QVERIFY(!program->SetObjectPosition(QStringLiteral("bad")));
    QVERIFY(widget->skinState() == before);
}

QTEST_MAIN(tst_set_object_position)
#include "tst_set_object_position.moc"
