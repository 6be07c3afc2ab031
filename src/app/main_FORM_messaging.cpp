/*
 * Loads the message table from its file, with each outcome going to DebugOut, and opens the
 * message settings window after sending a script through the engine.
 */
#include "app/main_FORM.h"

#include "messaging/MessageTableReader.h"
#include "messaging/Pomu_Engine.h"
#include "messaging/pomuConfig_FORM.h"
#include "platform/PowerSource.h"
#include "platform/RegularFile.h"

#include <QDir>

void main_FORM::Load_PomuSSTP()
{
    DebugOut(MessageTableReader::startLine());
    const QString path = m_layout.messageTableFile();
    const RegularFile::Reading file = RegularFile::read(path, MessageTableReader::kMaxFileBytes);
    if (!file.ok()) {
        // Start-up goes on with every text empty.
        messageTable = MessageTable();
        DebugOut(MessageTableReader::failedLine(path, file.problem));
        return;
    }
    // The percentage goes in as a callback that asks SysInfo at each call, not as a number fixed
    // beforehand.
    const MessageFileReading reading =
        MessageTableReader::read(file.bytes, [this] { return int(SysInfo.BatteryLifePercent()); });
    for (const QString &entry : reading.log)
        DebugOut(entry);
    // The table is replaced whole, so no text from an earlier load stays.
    messageTable = reading.table;
}

void main_FORM::ViewPomuConfig()
{
    pomuEngine().SendScript(
        QStringLiteral("\\h\\s0%selfnameに関係する設定をします。\\n"
                       "\\u\\s0ヘルプは%selfnameが居とったらF1キーで教えてくれるで。\\n\\e"),
        QString());
    showCentred(pomuConfigForm());
}
