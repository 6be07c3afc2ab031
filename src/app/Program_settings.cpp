#include "app/Program.h"
#include "forms/CheckBoxValue.h"
#include "forms/Twips.h"
#include "messaging/pomuConfig_FORM.h"
#include "platform/files/RegularFile.h"
#include "platform/screen/WindowPlacement.h"
#include "settings/SettingsFile.h"
#include "settings/config_FORM.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>

#include <cmath>
#include <cstdio>

namespace {

using Entry = SettingsFile::Entry;
using Values = SettingsFile::Values;

// Each key beside what holds its value: how a line of the file is applied and how a save
// takes the value. A window comes into being when one of its rows first runs.
struct Binding {
    SettingsFile::Key key;
    void (*load)(Program &p, const Entry &e);
    void (*save)(Program &p, Values &v);
};

// A place in the file, in logical pixels: unrounded, as the place holds a device pixel at a
// fractional scale (at 2x a device pixel is 7.5 twips).
double pixels(const Entry &e)
{
    return double(e.number) / kTwipsPerPixel;
}

// The place the user chose, not one the window manager gave the widget by itself, in twips
// as the file holds them (single precision).
QPointF userPlace(main_FORM &w)
{
    return w.placement().userPlace() * kTwipsPerPixel;
}

constexpr Binding kBindings[SettingsFile::kKeyCount] = {
    {SettingsFile::WindowPositionLeft,
     [](Program &p, const Entry &e) { p.widget().placement().setLeft(pixels(e)); },
     [](Program &p, Values &v) { v.windowPositionLeft = float(userPlace(p.widget()).x()); }},
    {SettingsFile::WindowPositionTop,
     [](Program &p, const Entry &e) { p.widget().placement().setTop(pixels(e)); },
     [](Program &p, Values &v) { v.windowPositionTop = float(userPlace(p.widget()).y()); }},
    {SettingsFile::SamplingTime,
     [](Program &p, const Entry &e) {
         p.configForm()->samplingTime_TXT->setText(e.text);
         if (e.applicable)
             p.widget().batteryCheck_TMR.setInterval(int(e.number));
     },
     [](Program &p, Values &v) { v.samplingTime = p.configForm()->samplingTime_TXT->text(); }},
    {SettingsFile::AllwaysOnTop,
     [](Program &p, const Entry &e) {
         setCheckValue(p.configForm()->allwaysOnTop_CHK, int(e.number));
     },
     [](Program &p, Values &v) { v.allwaysOnTop = checkValue(p.configForm()->allwaysOnTop_CHK); }},
    {SettingsFile::BatteryFull,
     [](Program &p, const Entry &e) { p.configForm()->batteryFull_TXT->setText(e.text); },
     [](Program &p, Values &v) { v.batteryFull = p.configForm()->batteryFull_TXT->text(); }},
    {SettingsFile::BatteryMedium,
     [](Program &p, const Entry &e) { p.configForm()->batteryMedium_TXT->setText(e.text); },
     [](Program &p, Values &v) { v.batteryMedium = p.configForm()->batteryMedium_TXT->text(); }},
    {SettingsFile::BatteryLower,
     [](Program &p, const Entry &e) { p.configForm()->batteryLower_TXT->setText(e.text); },
     [](Program &p, Values &v) { v.batteryLower = p.configForm()->batteryLower_TXT->text(); }},
    {SettingsFile::BatteryDone,
     [](Program &p, const Entry &e) { p.configForm()->batteryDone_TXT->setText(e.text); },
     [](Program &p, Values &v) { v.batteryDone = p.configForm()->batteryDone_TXT->text(); }},
    {SettingsFile::BackPicture, [](Program &p, const Entry &e) { p.backPicture = e.text; },
     [](Program &p, Values &v) { v.backPicture = p.backPicture; }},
    {SettingsFile::PomuIP,
     [](Program &p, const Entry &e) { p.pomuConfigForm()->pomuAddr_TXT->setText(e.text); },
     [](Program &p, Values &v) { v.pomuIP = p.pomuConfigForm()->pomuAddr_TXT->text(); }},
    {SettingsFile::PomuPort,
     [](Program &p, const Entry &e) { p.pomuConfigForm()->pomuPort_TXT->setText(e.text); },
     [](Program &p, Values &v) { v.pomuPort = p.pomuConfigForm()->pomuPort_TXT->text(); }},
    {SettingsFile::PomuSender,
     [](Program &p, const Entry &e) { p.pomuConfigForm()->pomuSender_TXT->setText(e.text); },
     [](Program &p, Values &v) { v.pomuSender = p.pomuConfigForm()->pomuSender_TXT->text(); }},
    {SettingsFile::PomuDesc,
     [](Program &p, const Entry &e) {
         setCheckValue(p.pomuConfigForm()->pomuSenderPrint_CHK, int(e.number));
     },
     [](Program &p, Values &v) {
         v.pomuDesc = checkValue(p.pomuConfigForm()->pomuSenderPrint_CHK);
     }},
    {SettingsFile::PomuTalk,
     [](Program &p, const Entry &e) {
         setCheckValue(p.pomuConfigForm()->usePomu_CHK, int(e.number));
     },
     [](Program &p, Values &v) { v.pomuTalk = checkValue(p.pomuConfigForm()->usePomu_CHK); }},
};

// The save at exit comes after the log window is gone: a failed one is said on stderr too.
void reportUnsaved(const QString &file, const QString &why)
{
    std::fprintf(stderr, "Tovarin: settings not saved to %s (%s)\n", qPrintable(file),
                 qPrintable(why));
}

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

void Program::Load_INI()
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

void Program::Save_INI()
{
    SettingsFile::Values values;
    for (const Binding &binding : kBindings)
        binding.save(*this, values);
    const QByteArray bytes = SettingsFile::compose(values);

    // The save follows a symbolic link, and renames its file over the link's target: a
    // device or a FIFO there is never replaced.
    if (const QString refused = RegularFile::replaceProblem(IniFile); !refused.isEmpty()) {
        DebugOut(QStringLiteral("Save_INI: %1 not written (%2)\r\n").arg(IniFile, refused));
        reportUnsaved(IniFile, refused);
        return;
    }

    // Installed, the settings live in the user's configuration folder, which a first start
    // may not have yet; a program folder is there already.
    if (m_layout.installed())
        QDir().mkpath(QFileInfo(IniFile).path());
    // Written beside the old file and renamed over it: the previous settings stay whole.
    const QString failure = RegularFile::replace(IniFile, bytes);
    if (!failure.isEmpty()) {
        DebugOut(QStringLiteral("Save_INI: could not write %1 (%2); the previous file is kept")
                     .arg(IniFile, failure));
        reportUnsaved(IniFile, failure);
    }
}

void Program::applySamplingTime(const QString &text)
{
    // A text the timer cannot take leaves the sampling as it was; the text itself stays, and
    // was saved, as typed.
    if (const std::optional<int> interval = SettingsFile::samplingInterval(text)) {
        m_widget.batteryCheck_TMR.setInterval(*interval);
    } else {
        DebugOut(QStringLiteral("SamplingTime: \"%1\" is no interval from 0 to 65535 ms; "
                                "sampling stays at %2 ms")
                     .arg(text)
                     .arg(m_widget.batteryCheck_TMR.interval()));
    }
}
