#include "settings/config_FORM.h"

#include "app/main_FORM.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>

namespace {
template <typename T> T *named(QWidget *parent, const char *name, const QString &text = QString())
{
    auto *w = new T(parent);
    w->setObjectName(QString::fromLatin1(name));
    if constexpr (std::is_same_v<T, QLineEdit>)
        w->setText(text);
    return w;
}
} // namespace

config_FORM::config_FORM(main_FORM &owner) : QWidget(nullptr, Qt::Dialog), m_owner(owner)
{
    setObjectName(QStringLiteral("config_FORM"));
    setWindowTitle(QStringLiteral("設定"));
    samplingTime_TXT = named<QLineEdit>(this, "samplingTime_TXT", QStringLiteral("500"));
    batteryFull_TXT = named<QLineEdit>(this, "batteryFull_TXT", QStringLiteral("100"));
    batteryMedium_TXT = named<QLineEdit>(this, "batteryMedium_TXT", QStringLiteral("50"));
    batteryLower_TXT = named<QLineEdit>(this, "batteryLower_TXT", QStringLiteral("10"));
    batteryDone_TXT = named<QLineEdit>(this, "batteryDone_TXT", QStringLiteral("2"));
    allwaysOnTop_CHK = named<QCheckBox>(this, "allwaysOnTop_CHK");
    menuBar = new QMenuBar(this);
    headerMenu = menuBar->addMenu(QStringLiteral("PopupMenu"));
    headerMenu->setObjectName(QStringLiteral("headerMenu"));
    configure_Menu = headerMenu->addAction(QStringLiteral("Configure"));
    viewPomuCon = headerMenu->addAction(QStringLiteral("Pomu Configure"));
    viewHelp = headerMenu->addAction(QStringLiteral("Help"));
    exit_Menu = headerMenu->addAction(QStringLiteral("Exit"));
}

void config_FORM::Form_Load() {}

void config_FORM::Call_Configure()
{
    main_FORM::showCentred(this);
}
