/*
 * Fits the widget to a skin in two passes: it measures the controls and lets SkinLayout work out
 * every place, then applies pictures, geometry and text colour.
 */
#include "app/main_FORM.h"

#include "skins/SkinLayout.h"

#include <QLabel>

void main_FORM::applySkin(const SkinFolder::Contents &skin)
{
    SkinLayout::Current now;
    // The face size comes from the new skin, the rest from the controls as they stand, so all of
    // it is gathered before anything moves.
    now.face = skin.face.size();
    now.powerSourceCap = powerSourceCAP_LBL->geometry();
    now.batteryStatusCap = batteryStatusCAP_LBL->geometry();
    now.batteryTimeCap = batteryTimeCAP_LBL->geometry();
    now.barBase = barBase_PCT->geometry();
    now.barHeight = bar_PCT->height();
    now.barPercente0 = barPercente0_LBL->size();
    now.barPercente100 = barPercente100_LBL->size();
    now.batteryLifePercent = batteryLifePercent_LBL->size();
    const SkinLayout::Places places = SkinLayout::place(now, skin.position);

    base_PCT->setPixmap(skin.face);
    base_PCT->resize(skin.face.size());
    // The size was fixed in layoutControls, so a plain resize could not change it.
    setFixedSize(places.window);

    powerSourceCAP_LBL->move(places.powerSourceCap);
    batteryStatusCAP_LBL->move(places.batteryStatusCap);
    batteryTimeCAP_LBL->move(places.batteryTimeCap);
    barBase_PCT->move(places.barBase);

    bar_PCT->setPixmap(skin.bar.isNull() ? bakBar_PCT->pixmap() : skin.bar);
    mask_LBL->setGeometry(places.mask);
    // This sets the bar's width too, which showReadings otherwise sets from the reading.
    bar_PCT->setGeometry(places.bar);

    powerSource_LBL->move(places.powerSource);
    batteryStatus_LBL->move(places.batteryStatus);
    batteryTime_LBL->move(places.batteryTime);

    barPercente0_LBL->move(places.barPercente0);
    barPercente100_LBL->move(places.barPercente100);
    batteryLifePercent_LBL->move(places.batteryLifePercent);

    // The colour also replaces the black that layoutControls gave powerSource_LBL; mask_LBL
    // carries no text and is left out.
    for (QLabel *label : {powerSourceCAP_LBL, powerSource_LBL, batteryStatusCAP_LBL,
                          batteryStatus_LBL, batteryTimeCAP_LBL, batteryTime_LBL, barPercente0_LBL,
                          batteryLifePercent_LBL, barPercente100_LBL}) {
        // Both text roles: the labels take their parent's foreground role.
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, skin.position.fontColor);
        palette.setColor(QPalette::Text, skin.position.fontColor);
        label->setPalette(palette);
    }
    // The bar's place and length are the sampling tick's too.
    markSamplingInput();
}
