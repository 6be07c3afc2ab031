#include "skins/skinSelect_FORM.h"

#include "app/main_FORM.h"
#include "platform/Twips.h"
#include "platform/WindowSystem.h"
#include "skins/SkinChooserFit.h"
#include "skins/SkinFolder.h"
#include "skins/SkinFolderList.h"

#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QShortcut>

namespace {

constexpr QRect kFacePreviewTw(2040, 720, 2055, 1335);

QLabel *makePicture(QWidget *parent, const char *name, const QRect &placeTw)
{
    auto *picture = new QLabel(parent);
    picture->setObjectName(QString::fromLatin1(name));
    picture->setGeometry(px(placeTw.x()), px(placeTw.y()), px(placeTw.width()),
                         px(placeTw.height()));
    picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    picture->setAutoFillBackground(true);
    picture->setBackgroundRole(QPalette::Base);
    return picture;
}

} // namespace

skinSelect_FORM::skinSelect_FORM(main_FORM &owner)
    : QWidget(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_owner(owner)
{
    setObjectName(QStringLiteral("skinSelect_FORM"));
    setWindowTitle(QStringLiteral("背景選択"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_QuitOnClose, false);
    setFixedSize(px(4095), px(2640));

    struct Heading {
        const char *caption;
        int left, top, width, height;
    };
    const Heading headings[3] = {{"スキン名：", 0, 40, 765, 180},
                                 {"残量メータースキン：", 2040, 45, 1575, 180},
                                 {"スキン名：", 2040, 520, 765, 180}};
    for (int index = 0; index < 3; ++index) {
        const Heading &h = headings[index];
        auto *label = new QLabel(QString::fromUtf8(h.caption), this);
        label->setObjectName(QStringLiteral("Label1"));
        label->setProperty("index", index);
        label->setGeometry(px(h.left), px(h.top), px(h.width), px(h.height));
        label->adjustSize();
        Label1[index] = label;
    }

    skinList_LST = new QListWidget(this);
    skinList_LST->setObjectName(QStringLiteral("skinList_LST"));
    skinList_LST->setGeometry(0, px(240), px(1935), px(2400));
    skinList_LST->setSortingEnabled(false);

    bar_PCT = makePicture(this, "bar_PCT", QRect(2040, 240, 2055, 255));
    facePreview_PCT = makePicture(this, "facePreview_PCT", kFacePreviewTw);

    connect(skinList_LST, &QListWidget::itemSelectionChanged, this,
            &skinSelect_FORM::skinList_LST_Click);
    connect(skinList_LST, &QListWidget::itemDoubleClicked, this,
            &skinSelect_FORM::skinList_LST_DblClick);

    // A window-wide shortcut sees Escape before whichever control has the focus.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &QWidget::hide);
}

void skinSelect_FORM::Form_Load()
{
    skinList_LST->clear();
    skinList_LST->addItems(
        SkinFolderList::list(QDir(m_owner.appFolder()).filePath(QStringLiteral("skin"))));
}

QString skinSelect_FORM::selectedSkin() const
{
    const QList<QListWidgetItem *> selected = skinList_LST->selectedItems();
    return selected.isEmpty() ? QString() : selected.first()->text();
}

void skinSelect_FORM::skinList_LST_Click()
{
    const QString name = selectedSkin();
    if (name.isEmpty())
        return;
    // Show what can be read; a name that is no single folder shows nothing.
    const bool inside = SkinFolder::isSingleFolderName(name);
    const QDir folder(m_owner.skinPath + u'/' + name);

    QPixmap face;
    bool noFace = false;
    if (inside) {
        const QString problem =
            SkinFolder::loadPicture(folder.filePath(QStringLiteral("face.bmp")), face, &noFace);
        if (!noFace)
            logRefused(name, QStringLiteral("face.bmp"), problem);
    }
    facePreview_PCT->setPixmap(face);
    facePreview_PCT->resize(face.isNull()
                                ? QSize(px(kFacePreviewTw.width()), px(kFacePreviewTw.height()))
                                : face.size());

    QPixmap bar;
    bool noBar = false;
    if (inside) {
        const QString problem = SkinFolder::loadPicture(
            folder.filePath(QStringLiteral("progressbar.bmp")), bar, &noBar);
        if (noBar)
            bar = m_owner.bakBar_PCT->pixmap();
        else
            logRefused(name, QStringLiteral("progressbar.bmp"), problem);
    }
    bar_PCT->setPixmap(bar);

    fitToPreview();
}

void skinSelect_FORM::logRefused(const QString &skin, const QString &file, const QString &problem)
{
    if (!problem.isEmpty())
        m_owner.DebugOut(QStringLiteral("skinSelect_FORM: %1 of skin \"%2\" not shown: %3\r\n")
                             .arg(file, skin, problem));
}

void skinSelect_FORM::fitToPreview()
{
    const QRect face = facePreview_PCT->geometry();
    const QRect list = skinList_LST->geometry();
    const QSize outerTw = SkinChooserFit::outerSize(
        QRect(twips(face.x()), twips(face.y()), twips(face.width()), twips(face.height())),
        QRect(twips(list.x()), twips(list.y()), twips(list.width()), twips(list.height())));
    // The frame's share is known once the window manager has framed the window.
    const QSize frame = frameGeometry().size() - geometry().size();
    const QSize client(px(outerTw.width()) - frame.width(), px(outerTw.height()) - frame.height());
    setFixedSize(client.expandedTo(QSize(1, 1)));
}

void skinSelect_FORM::skinList_LST_DblClick()
{
    const QString name = selectedSkin();
    if (name.isEmpty())
        return;
    if (m_owner.SetObjectPosition(name))
        m_owner.backPicture = name;
}

void skinSelect_FORM::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    WindowSystem::setSkipTaskbar(this);
}
