#include "skins/skinSelect_FORM.h"

#include "forms/FormControl.h"
#include "platform/screen/WindowSystem.h"
#include "skins/SkinChooserFit.h"
#include "skins/SkinFolder.h"
#include "skins/SkinFolderList.h"

#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QShortcut>

namespace {

constexpr TwipsRect kFacePreviewTw{2040, 720, 2055, 1335};

} // namespace

skinSelect_FORM::skinSelect_FORM(WindowSystem &windowSystem)
    : QWidget(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_windowSystem(windowSystem)
{
    setObjectName(QStringLiteral("skinSelect_FORM"));
    setWindowTitle(QStringLiteral("背景選択"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_QuitOnClose, false);
    setFixedSize(px(4095), px(2640));

    const ControlRow headings[] = {{0, "スキン名：", {0, 40, 765, 180}},
                                   {1, "残量メータースキン：", {2040, 45, 1575, 180}},
                                   {2, "スキン名：", {2040, 520, 765, 180}}};
    placeControlArray(this, "Label1", headings, Label1);
    for (QLabel *label : Label1)
        label->adjustSize();

    skinList_LST = placeControl<QListWidget>(this, "skinList_LST", {0, 240, 1935, 2400});
    skinList_LST->setSortingEnabled(false);

    bar_PCT = placePicture(this, "bar_PCT", {2040, 240, 2055, 255});
    facePreview_PCT = placePicture(this, "facePreview_PCT", kFacePreviewTw);

    connect(skinList_LST, &QListWidget::itemSelectionChanged, this,
            &skinSelect_FORM::skinList_LST_Click);
    connect(skinList_LST, &QListWidget::itemDoubleClicked, this,
            &skinSelect_FORM::skinList_LST_DblClick);

    // A window-wide shortcut sees Escape before whichever control has the focus.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &QWidget::hide);
}

void skinSelect_FORM::setPreviewSource(const QString &skinPath, const QPixmap &builtInBar)
{
    setPreviewSource(QStringList{skinPath}, builtInBar);
}

void skinSelect_FORM::setPreviewSource(const QStringList &skinFolders, const QPixmap &builtInBar)
{
    m_skinFolders = skinFolders;
    m_builtInBar = builtInBar;
}

void skinSelect_FORM::Form_Load(const QString &skinFolder)
{
    Form_Load(QStringList{skinFolder});
}

void skinSelect_FORM::Form_Load(const QStringList &skinFolders)
{
    // Emptied first, so that a second call replaces the names instead of adding them again.
    skinList_LST->clear();
    skinList_LST->addItems(SkinFolderList::list(skinFolders));
}

QString skinSelect_FORM::selectedSkin() const
{
    const QList<QListWidgetItem *> selected = skinList_LST->selectedItems();
    return selected.isEmpty() ? QString() : selected.first()->text();
}

void skinSelect_FORM::skinList_LST_Click()
{
    const QString name = selectedSkin();
    // The selection can also change to nothing; the last preview then stays.
    if (name.isEmpty())
        return;
    // Show what can be read; a name that is no single folder shows nothing.
    const bool inside = SkinFolder::isSingleFolderName(name);
    // The folders are searched afresh for each selection. If the skin has gone since the list was
    // filled, the path falls back to the last skin folder.
    const QDir folder(SkinFolderList::folderOf(m_skinFolders, name) + u'/' + name);

    QPixmap face;
    bool noFace = false;
    if (inside) {
        const QString problem =
            SkinFolder::loadPicture(folder.filePath(QStringLiteral("face.bmp")), face, &noFace);
        if (!noFace)
            logRefused(name, QStringLiteral("face.bmp"), problem);
    }
    facePreview_PCT->setPixmap(face);
    // The label takes the picture's size, or its design size without one. This must come before
    // fitToPreview, which measures the label's geometry.
    facePreview_PCT->resize(
        face.isNull() ? QSize(px(kFacePreviewTw.width), px(kFacePreviewTw.height)) : face.size());

    QPixmap bar;
    bool noBar = false;
    if (inside) {
        const QString problem = SkinFolder::loadPicture(
            folder.filePath(QStringLiteral("progressbar.bmp")), bar, &noBar);
        // The built-in bar stands in for a missing file only; an unreadable one is logged and
        // leaves the label empty.
        if (noBar)
            bar = m_builtInBar;
        else
            logRefused(name, QStringLiteral("progressbar.bmp"), problem);
    }
    bar_PCT->setPixmap(bar);

    fitToPreview();
}

void skinSelect_FORM::logRefused(const QString &skin, const QString &file, const QString &problem)
{
    if (!problem.isEmpty())
        emit logEntry(QStringLiteral("skinSelect_FORM: %1 of skin \"%2\" not shown: %3\r\n")
                          .arg(file, skin, problem));
}

void skinSelect_FORM::fitToPreview()
{
    const QRect face = facePreview_PCT->geometry();
    const QRect list = skinList_LST->geometry();
    // For a preview at its design size the width is 2040 + 2055 + 100 = 4195 twips. The list is
    // taller, 2400 against 1335, so the height is 240 + 2400 + 380 = 3020 twips, apart from pixel
    // rounding.
    const QSize outerTw = SkinChooserFit::outerSize(
        QRect(twips(face.x()), twips(face.y()), twips(face.width()), twips(face.height())),
        QRect(twips(list.x()), twips(list.y()), twips(list.width()), twips(list.height())));
    // The frame's share is known once the window manager has framed the window.
    const QSize frame = frameGeometry().size() - geometry().size();
    const QSize client(px(outerTw.width()) - frame.width(), px(outerTw.height()) - frame.height());
    // The computed size includes the frame, but setFixedSize takes the client area, hence the
    // subtraction above. The lower bound of 1 x 1 keeps a small result from going to zero or
    // below.
    setFixedSize(client.expandedTo(QSize(1, 1)));
}

void skinSelect_FORM::skinList_LST_DblClick()
{
    const QString name = selectedSkin();
    if (name.isEmpty())
        return;
    emit skinChosen(name);
}

void skinSelect_FORM::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_windowSystem.setSkipTaskbar(this);
}
