// Logfetch's reading of the controller's upload records: any 16 bytes make
// one data line of nine fields.

#include "UploadFormat.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (size_t at = 0; at + UploadFormat::UploadRecordSize <= size; at += UploadFormat::UploadRecordSize) {
        const UploadFormat::UploadRecord r = UploadFormat::UploadRecord::parse(data + at);
        UploadFormat::PackedTime::decode(r.time);
        const std::string line = UploadFormat::UploaderLine(r, long(at / UploadFormat::UploadRecordSize) + 1);
        if (line.empty() || line.back() != '\n' || std::count(line.begin(), line.end(), '\t') != 8)
            std::abort();
    }
    return 0;
}
