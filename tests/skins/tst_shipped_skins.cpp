/*
 * Runs the skin folders of the source tree through a widget that starts at 100 percent. The data
 * function turns each folder into a test row. Its test applies the skin, checks the labels, saves
 * an enlarged picture and then selects the same skin in the chooser to compare the preview with
 * the face. The built-in face takes the same rendering path with no skin applied.
 */
#include "support/FormLabel.h"
#include "support/WidgetFixture.h"

#include "app/Program.h"
#include "skins/SkinFolderList.h"
#include "skins/skinSelect_FORM.h"

#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QtTest>

// The skins that ship with the program apply, and every label lies on their face. Each
// rendering is kept in the build folder for a look.
class tst_shipped_skins : public QObject
{
    Q_OBJECT
private slots:
    void builtInFace();
    void shipped_data();
    void shipped();

private:
    static void render(main_FORM &form, const QString &name);
    static void labelsOnFace(main_FORM &form);
};

void tst_shipped_skins::render(main_FORM &form, const QString &name)
{
    const QString folder = QStringLiteral(TOVARIN_BINARY_DIR "/renders");
    QDir().mkpath(folder);
    // The picture is three times the window's size, so a 150 by 92 face is saved as 450 by 276.
    form.grab().scaled(form.size() * 3).save(folder + u'/' + name + QStringLiteral(".png"));
}

void tst_shipped_skins::labelsOnFace(main_FORM &form)
{
    const QRect face = findLabel(form, "base_PCT")->rect();
    for (QLabel *label : findLabel(form, "base_PCT")->findChildren<QLabel *>()) {
        if (label == findLabel(form, "bar_PCT"))
            continue; // collapsed until the next display refresh
        // A failure leaves this helper only; shipped() still goes on to render the face, so there
        // is a picture to look at.
        QVERIFY2(face.contains(label->geometry()),
                 qPrintable(label->objectName() + QStringLiteral(" lies outside the face")));
    }
}

void tst_shipped_skins::builtInFace()
{
    WidgetFixture widget({1, 1, 100, 1}, true);
    main_FORM &form = widget.form;
    form.resize(findLabel(form, "base_PCT")->size());
    findLabel(form, "mask_LBL")->setGeometry(findLabel(form, "base_PCT")->rect());
    // No display refresh comes before the picture is taken, so the collapsed bar is given a length
    // by hand: three quarters of its base, 30 for a base of 40.
    findLabel(form, "bar_PCT")
        ->resize(findLabel(form, "barBase_PCT")->width() * 3 / 4,
                 findLabel(form, "bar_PCT")->height());
    QCOMPARE(findLabel(form, "base_PCT")->size(), QSize(150, 92));
    render(form, QStringLiteral("built-in"));
}

void tst_shipped_skins::shipped_data()
{
    QTest::addColumn<QString>("name");
    const QStringList names =
        SkinFolderList::list(QStringLiteral(TOVARIN_SOURCE_DIR "/resources/program/skin"));
    // A wrong path would give an empty list and no rows; this turns that into a failure.
    QVERIFY(names.size() >= 2);
    for (const QString &name : names)
        QTest::newRow(qPrintable(name)) << name;
}

void tst_shipped_skins::shipped()
{
    QFETCH(QString, name);
    WidgetFixture widget({1, 1, 100, 1}, true);
    Program &program = widget.program;
    main_FORM &form = widget.form;
    widget.readyForSkins();
    QVERIFY(program.SetObjectPosition(name));
    labelsOnFace(form);
    findLabel(form, "bar_PCT")
        ->resize(findLabel(form, "barBase_PCT")->width() * 3 / 4,
                 findLabel(form, "bar_PCT")->height());
    render(form, name);

    skinSelect_FORM *chooser = program.skinSelectForm();
    const QList<QListWidgetItem *> items = chooser->skinList_LST->findItems(name, Qt::MatchExactly);
    QCOMPARE(items.size(), 1);
    chooser->skinList_LST->setCurrentItem(items.first());
    QCOMPARE(chooser->facePreview_PCT->size(), findLabel(form, "base_PCT")->size());
    QVERIFY(!chooser->bar_PCT->pixmap().isNull());
    chooser->grab().save(QStringLiteral(TOVARIN_BINARY_DIR "/renders/chooser-") + name +
                         QStringLiteral(".png"));
}

QTEST_MAIN(tst_shipped_skins)
#include "tst_shipped_skins.moc"
