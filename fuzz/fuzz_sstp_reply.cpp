// What the status line shows for whatever an SSTP server sends back.
#include "FuzzCheck.h"
#include "messaging/SstpReply.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray reply(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString status = SstpReply::statusText(reply);
    // Never longer than the bytes that came (each byte gives at most one character).
    FUZZ_CHECK(status.size() <= reply.size());
    // A line's worth at most, whatever the server sends.
    FUZZ_CHECK(status.size() <= SstpReply::kMaxStatusLength + 1);
    // A whole reply (status line, empty line) shows its status line in full.
    if (reply.startsWith("SSTP/1.4 200 OK\r\n\r\n") && reply.size() == 19)
        FUZZ_CHECK(status == QLatin1String("SSTP/1.4 200 OK"));
    const SstpReply::Charset charset = SstpReply::charset(reply);
    FUZZ_CHECK(charset == SstpReply::Charset::Cp932 || charset == SstpReply::Charset::Utf8);
    return 0;
}
