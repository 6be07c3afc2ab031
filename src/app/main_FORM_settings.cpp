#include "app/main_FORM.h"
#include "forms/CheckBoxValue.h"
#include "forms/Twips.h"
#include "messaging/pomuConfig_FORM.h"
#include "platform/RegularFile.h"
#include "platform/WindowPlacement.h"
#include "settings/SettingsFile.h"
#include "settings/config_FORM.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QSaveFile>

#include <cmath>

namespace {

using Entry = SettingsFile::Entry;
using Values = SettingsFile::Values;

// Each key beside what holds its value: how a line of the file is applied and how a save
// takes the value. A window comes into being when one of its rows first runs.
struct Binding {
    SettingsFile::Key key;
    void (*load)(main_FORM &w, const Entry &e);
    void (*save)(main_FORM &w, Values &v);
};

int pixels(const Entry &e)
{
    return px(int(std::lround(e.number)));
}

// The place the user chose, not one the window manager gave the widget by itself.
QPoint userPlace(main_FORM &w)
{
    return w.placement().userPlace();
}

constexpr Binding kBindings[SettingsFile::kKeyCount] = {
    {SettingsFile::WindowPositionLeft,
     [](main_FORM &w, const Entry &e) { w.placement().setLeft(pixels(e)); },
     [](main_FORM &w, Values &v) { v.windowPositionLeft = float(twips(userPlace(w).x())); }},
    {SettingsFile::WindowPositionTop,
     [](main_FORM &w, const Entry &e) { w.placement().setTop(pixels(e)); },
     [](main_FORM &w, Values &v) { v.windowPositionTop = float(twips(userPlace(w).y())); }},
    {SettingsFile::SamplingTime,
     [](main_FORM &w, const Entry &e) {
         w.configForm()->samplingTime_TXT->setText(e.text);
         if (e.applicable)
             w.batteryCheck_TMR.setInterval(int(e.number));
     },
     [](main_FORM &w, Values &v) { v.samplingTime = w.configForm()->samplingTime_TXT->text(); }},
    {SettingsFile::AllwaysOnTop,
     [](main_FORM &w, const Entry &e) {
         setCheckValue(w.configForm()->allwaysOnTop_CHK, int(e.number));
     },
     [](main_FORM &w, Values &v) {
         v.allwaysOnTop = checkValue(w.configForm()->allwaysOnTop_CHK);
     }},
    {SettingsFile::BatteryFull,
     [](main_FORM &w, const Entry &e) { w.configForm()->batteryFull_TXT->setText(e.text); },
     [](main_FORM &w, Values &v) { v.batteryFull = w.configForm()->batteryFull_TXT->text(); }},
    {SettingsFile::BatteryMedium,
     [](main_FORM &w, const Entry &e) { w.configForm()->batteryMedium_TXT->setText(e.text); },
     [](main_FORM &w, Values &v) { v.batteryMedium = w.configForm()->batteryMedium_TXT->text(); }},
    {SettingsFile::BatteryLower,
     [](main_FORM &w, const Entry &e) { w.configForm()->batteryLower_TXT->setText(e.text); },
     [](main_FORM &w, Values &v) { v.batteryLower = w.configForm()->batteryLower_TXT->text(); }},
    {SettingsFile::BatteryDone,
     [](main_FORM &w, const Entry &e) { w.configForm()->batteryDone_TXT->setText(e.text); },
     [](main_FORM &w, Values &v) { v.batteryDone = w.configForm()->batteryDone_TXT->text(); }},
    {SettingsFile::BackPicture, [](main_FORM &w, const Entry &e) { w.backPicture = e.text; },
     [](main_FORM &w, Values &v) { v.backPicture = w.backPicture; }},
    {SettingsFile::PomuIP,
     [](main_FORM &w, const Entry &e) { w.pomuConfigForm()->pomuAddr_TXT->setText(e.text); },
     [](main_FORM &w, Values &v) { v.pomuIP = w.pomuConfigForm()->pomuAddr_TXT->text(); }},
    {SettingsFile::PomuPort,
     [](main_FORM &w, const Entry &e) { w.pomuConfigForm()->pomuPort_TXT->setText(e.text); },
     [](main_FORM &w, Values &v) { v.pomuPort = w.pomuConfigForm()->pomuPort_TXT->text(); }},
    {SettingsFile::PomuSender,
     [](main_FORM &w, const Entry &e) { w.pomuConfigForm()->pomuSender_TXT->setText(e.text); },
     [](main_FORM &w, Values &v) { v.pomuSender = w.pomuConfigForm()->pomuSender_TXT->text(); }},
    {SettingsFile::PomuDesc,
     [](main_FORM &w, const Entry &e) {
         setCheckValue(w.pomuConfigForm()->pomuSenderPrint_CHK, int(e.number));
     },
     [](main_FORM &w, Values &v) {
         v.pomuDesc = checkValue(w.pomuConfigForm()->pomuSenderPrint_CHK);
     }},
    {SettingsFile::PomuTalk,
     [](main_FORM &w, const Entry &e) {
         setCheckValue(w.pomuConfigForm()->usePomu_CHK, int(e.number));
     },
     [](main_FORM &w, Values &v) { v.pomuTalk = checkValue(w.pomuConfigForm()->usePomu_CHK); }},
};

constexpr bool inKeyOrder()
{
    for (int k = 0; k < SettingsFile::kKeyCount; ++k) {
        if (kBindings[k].key != k)
            return false;
    }
    return true;
}
static_assert(inKeyOrder(), "a line's key is its row");

} // namespace

void main_FORM::Load_INI()
{
    const RegularFile::Reading file = RegularFile::read(IniFile, SettingsFile::kMaxFileBytes);
    if (!file.ok()) {
        // No file at all is the first start, which is not worth a word.
        if (file.status != RegularFile::Missing)
            DebugOut(QStringLiteral("Load_INI: %1 not read (%2); the settings keep their design "
                                    "values\r\n")
                         .arg(IniFile, file.problem));
        return;
    }

    const SettingsFile::Reading reading = SettingsFile::read(file.bytes);
    for (const QString &note : reading.notes)
        DebugOut(QStringLiteral("Load_INI: %1: %2\r\n").arg(IniFile, note));
    // Each line takes effect at once, in file order.
    for (const SettingsFile::Entry &entry : reading.entries)
        kBindings[entry.key].load(*this, entry);
    if (reading.stoppedAtLine)
        DebugOut(QStringLiteral("Load_INI: line %1 of %2 cannot be applied; the lines from there "
                                "on were not read")
                     .arg(reading.stoppedAtLine)
                     .arg(IniFile));
}

void main_FORM::Save_INI()
{
    SettingsFile::Values values;
    for (const Binding &binding : kBindings)
        binding.save(*this, values);
    const QByteArray bytes = SettingsFile::compose(values);

    // The save follows a symbolic link, and renames its file over the link's target: a
    // device or a FIFO there is never replaced.
    if (const QString refused = RegularFile::replaceProblem(IniFile); !refused.isEmpty()) {
        DebugOut(QStringLiteral("Save_INI: %1 not written (%2)\r\n").arg(IniFile, refused));
        return;
    }

    // Written beside the old file and renamed over it: a crash, a kill or a full disk in the
    // middle of a save leaves the previous settings whole.
    // Installed, the settings live in the user's configuration folder, which a first start
    // may not have yet; a program folder is there already.
    if (m_layout.installed())
        QDir().mkpath(QFileInfo(IniFile).path());
    QSaveFile file(IniFile);
    // errorString() is "Unknown error" when the device gives no reason; never empty.
    QString failure;
    // Unbuffered, so that a short write (a full disk) shows here instead of being lost in
    // the flush at commit, which would rename a cut file over the old one.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        failure = file.errorString();
    } else {
        qint64 done = 0;
        while (done < bytes.size()) {
            const qint64 n = file.write(bytes.constData() + done, bytes.size() - done);
            if (n <= 0) {
                failure = file.errorString();
                break;
            }
            done += n;
        }
        if (!failure.isEmpty())
            file.cancelWriting();
        else if (!file.commit())
            failure = file.errorString();
    }
    if (!failure.isEmpty())
        DebugOut(QStringLiteral("Save_INI: could not write %1 (%2); the previous file is kept")
                     .arg(IniFile, failure));
}

void main_FORM::applySamplingTime(const QString &text)
{
    // A text the timer cannot take leaves the sampling as it was; the text itself stays, and
    // was saved, as typed.
    if (const std::optional<int> interval = SettingsFile::samplingInterval(text)) {
        batteryCheck_TMR.setInterval(*interval);
    } else {
        DebugOut(QStringLiteral("SamplingTime: \"%1\" is no interval from 0 to 65535 ms; "
                                "sampling stays at %2 ms")
                     .arg(text)
                     .arg(batteryCheck_TMR.interval()));
    }
}
