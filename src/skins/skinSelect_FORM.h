#pragma once

#include <QWidget>

class main_FORM;
class QLabel;
class QListWidget;

// The skin chooser: lists the skin folders, previews one, applies one on a double click.
class skinSelect_FORM : public QWidget
{
    Q_OBJECT
public:
    explicit skinSelect_FORM(main_FORM &owner);

    // The creation reaction: lists the skin folders once.
    void Form_Load();
    // Previews the selected skin and fits the window to the preview.
    void skinList_LST_Click();
    // Applies the selected skin; only a skin that was applied becomes the chosen one.
    void skinList_LST_DblClick();

    QLabel *Label1[3] = {nullptr, nullptr, nullptr};
    QListWidget *skinList_LST = nullptr;
    QLabel *bar_PCT = nullptr;
    QLabel *facePreview_PCT = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QString selectedSkin() const;
    void fitToPreview();
    // A picture that is there but cannot be shown is logged; a missing one is not.
    void logRefused(const QString &skin, const QString &file, const QString &problem);

    main_FORM &m_owner;
};
