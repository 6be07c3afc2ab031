#include "app/Program.h"
#include "messaging/Pomu_Engine.h"
#include "messaging/pomuConfig_FORM.h"
#include "platform/files/RegularFile.h"
#include "platform/screen/WindowPlacement.h"
#include "settings/SettingsFile.h"
#include "settings/config_FORM.h"

#include <QDir>
#include <QFileInfo>

#include <cmath>
#include <cstdio>

namespace {

using Entry = SettingsFile::Entry;

// Each key beside what it sets in motion once its value is in the settings (SettingsFile::
// apply): the widget moves, the sampling timer takes its interval, a check box's click
// reaction runs when its value changed. No window is made or read.
struct Binding {
    SettingsFile::Key key;
    void (*applied)(Program &p, const Entry &e, const Settings &before);
};

void nothing(Program &, const Entry &, const Settings &) {}

constexpr Binding kBindings[SettingsFile::kKeyCount] = {
    {SettingsFile::WindowPositionLeft,
     [](Program &p, const Entry &, const Settings &) {
         p.widget().placement().setLeft(p.settings().place.x());
     }},
    {SettingsFile::WindowPositionTop,
     [](Program &p, const Entry &, const Settings &) {
         p.widget().placement().setTop(p.settings().place.y());
     }},
    {SettingsFile::SamplingTime,
     [](Program &p, const Entry &e, const Settings &) {
         // A text the timer cannot take is kept all the same; the interval stays.
         if (e.applicable)
             p.widget().batteryCheck_TMR().setInterval(int(e.number));
     }},
    {SettingsFile::AllwaysOnTop,
     [](Program &p, const Entry &, const Settings &before) {
         if (p.settings().allwaysOnTop != before.allwaysOnTop)
             p.AOT_Check();
     }},
    {SettingsFile::BatteryFull, nothing},
    {SettingsFile::BatteryMedium, nothing},
    {SettingsFile::BatteryLower, nothing},
    {SettingsFile::BatteryDone, nothing},
    {SettingsFile::BackPicture, nothing},
    {SettingsFile::PomuIP, nothing},
    {SettingsFile::PomuPort, nothing},
    {SettingsFile::PomuSender, nothing},
    {SettingsFile::PomuDesc, nothing},
    {SettingsFile::PomuTalk,
     [](Program &p, const Entry &, const Settings &before) {
         if (p.settings().pomuTalk != before.pomuTalk)
             p.pomuEngine().setTalkSwitch(qint16(p.settings().pomuTalk));
     }},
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
    m_settingsRefused.clear();
    if (!file.ok()) {
        // No file at all is the first start, which is not worth a word. A file that is there
        // but was not read is the user's still: no save writes over it.
        if (file.status != RegularFile::Missing) {
            m_settingsRefused = file.problem;
            DebugOut(QStringLiteral("Load_INI: %1 not read (%2); the settings keep their design "
                                    "values, and the file is kept as it is\r\n")
                         .arg(IniFile, file.problem));
        }
        return;
    }

    const SettingsFile::Reading reading = SettingsFile::read(file.bytes);
    for (const QString &note : reading.notes)
        DebugOut(QStringLiteral("Load_INI: %1: %2\r\n").arg(IniFile, note));
    // Each line takes effect at once, in file order.
    for (const SettingsFile::Entry &entry : reading.entries) {
        const Settings before = m_settings;
        SettingsFile::apply(m_settings, entry);
        kBindings[entry.key].applied(*this, entry, before);
    }
    // Windows made before the reading show what it set (start-up reads before it makes any).
    if (m_config)
        m_config->showSettings();
    if (m_pomuConfig)
        m_pomuConfig->showSettings(pomuSettings());
    // The thresholds are a sampling tick's input.
    m_widget.markSamplingInput();
    if (reading.stoppedAtLine)
        DebugOut(QStringLiteral("Load_INI: line %1 of %2 cannot be applied; the lines from there "
                                "on were not read")
                     .arg(reading.stoppedAtLine)
                     .arg(IniFile));
}

void Program::Save_INI()
{
    const QByteArray bytes = SettingsFile::compose(m_settings);

    // The save follows a symbolic link, and renames its file over the link's target: a
    // device or a FIFO there is never replaced.
    if (const QString refused = RegularFile::replaceProblem(IniFile); !refused.isEmpty()) {
        DebugOut(QStringLiteral("Save_INI: %1 not written (%2)\r\n").arg(IniFile, refused));
        reportUnsaved(IniFile, refused);
        return;
    }

    if (!m_settingsRefused.isEmpty() && QFileInfo::exists(IniFile)) {
        const QString why = QStringLiteral("it was not read at start: ") + m_settingsRefused;
        DebugOut(QStringLiteral("Save_INI: %1 not written (%2)\r\n").arg(IniFile, why));
        reportUnsaved(IniFile, why);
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
        m_widget.batteryCheck_TMR().setInterval(*interval);
    } else {
        DebugOut(QStringLiteral("SamplingTime: \"%1\" is no interval from 0 to 65535 ms; "
                                "sampling stays at %2 ms")
                     .arg(text)
                     .arg(m_widget.batteryCheck_TMR().interval()));
    }
}
