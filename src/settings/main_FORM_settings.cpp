#include "app/main_FORM.h"
#include "messaging/pomuConfig_FORM.h"
#include "platform/CheckBoxValue.h"
#include "platform/RegularFile.h"
#include "platform/Twips.h"
#include "settings/SettingsFile.h"
#include "settings/config_FORM.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QSaveFile>

#include <cmath>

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
    // Each line takes effect at once, in file order; the windows come into being on the
    // first line that touches one of their controls.
    for (const SettingsFile::Entry &entry : reading.entries) {
        const int pixels = px(int(std::lround(entry.number)));
        switch (entry.key) {
        case SettingsFile::WindowPositionLeft:
            move(pixels, y());
            break;
        case SettingsFile::WindowPositionTop:
            move(x(), pixels);
            break;
        case SettingsFile::SamplingTime:
            configForm()->samplingTime_TXT->setText(entry.text);
            if (entry.applicable)
                batteryCheck_TMR.setInterval(int(entry.number));
            break;
        case SettingsFile::AllwaysOnTop:
            setCheckValue(configForm()->allwaysOnTop_CHK, int(entry.number));
            break;
        case SettingsFile::BatteryFull:
            configForm()->batteryFull_TXT->setText(entry.text);
            break;
        case SettingsFile::BatteryMedium:
            configForm()->batteryMedium_TXT->setText(entry.text);
            break;
        case SettingsFile::BatteryLower:
            configForm()->batteryLower_TXT->setText(entry.text);
            break;
        case SettingsFile::BatteryDone:
            configForm()->batteryDone_TXT->setText(entry.text);
            break;
        case SettingsFile::BackPicture:
            backPicture = entry.text;
            break;
        case SettingsFile::PomuIP:
            pomuConfigForm()->pomuAddr_TXT->setText(entry.text);
            break;
        case SettingsFile::PomuPort:
            pomuConfigForm()->pomuPort_TXT->setText(entry.text);
            break;
        case SettingsFile::PomuSender:
            pomuConfigForm()->pomuSender_TXT->setText(entry.text);
            break;
        case SettingsFile::PomuDesc:
            setCheckValue(pomuConfigForm()->pomuSenderPrint_CHK, int(entry.number));
            break;
        case SettingsFile::PomuTalk:
            setCheckValue(pomuConfigForm()->usePomu_CHK, int(entry.number));
            break;
        }
    }
    if (reading.stoppedAtLine)
        DebugOut(QStringLiteral("Load_INI: line %1 of %2 cannot be applied; the lines from there "
                                "on were not read")
                     .arg(reading.stoppedAtLine)
                     .arg(IniFile));
}

void main_FORM::Save_INI()
{
    config_FORM *config = configForm();
    pomuConfig_FORM *pomu = pomuConfigForm();
    SettingsFile::Values values;
    values.windowPositionLeft = float(twips(x()));
    values.windowPositionTop = float(twips(y()));
    values.samplingTime = config->samplingTime_TXT->text();
    values.allwaysOnTop = checkValue(config->allwaysOnTop_CHK);
    values.batteryFull = config->batteryFull_TXT->text();
    values.batteryMedium = config->batteryMedium_TXT->text();
    values.batteryLower = config->batteryLower_TXT->text();
    values.batteryDone = config->batteryDone_TXT->text();
    values.backPicture = backPicture;
    values.pomuIP = pomu->pomuAddr_TXT->text();
    values.pomuPort = pomu->pomuPort_TXT->text();
    values.pomuSender = pomu->pomuSender_TXT->text();
    values.pomuDesc = checkValue(pomu->pomuSenderPrint_CHK);
    values.pomuTalk = checkValue(pomu->usePomu_CHK);
    const QByteArray bytes = SettingsFile::compose(values);

    // The save follows a symbolic link, and renames its file over the link's target: a
    // device or a FIFO there is never replaced.
    if (const QString refused = RegularFile::replaceProblem(IniFile); !refused.isEmpty()) {
        DebugOut(QStringLiteral("Save_INI: %1 not written (%2)\r\n").arg(IniFile, refused));
        return;
    }

    // Written beside the old file and renamed over it: a crash, a kill or a full disk in the
    // middle of a save leaves the previous settings whole.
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
