#include "core/ZQMMDBbase.h"

#include <cstring>

ZQMMDBbase::ZQMMDBbase() : MMS2BaseError(), m_mediaTypeId(0), m_debug()
{
    m_debug.refreshAllParams();
    std::memset(m_volumeStatusString, 0, sizeof m_volumeStatusString);
    std::memset(m_mediaStatusString, 0, sizeof m_mediaStatusString);
    std::memset(m_recordingFormatString, 0, sizeof m_recordingFormatString);
    std::memset(m_mediaTypeString, 0, sizeof m_mediaTypeString);
    std::memset(m_driveTypeString, 0, sizeof m_driveTypeString);
    std::memset(m_mediaFlagString, 0, sizeof m_mediaFlagString);
    // Written by its lookup before every use; cleared too, so that it never
    // holds an unterminated text.
    std::memset(m_cloudTypeString, 0, sizeof m_cloudTypeString);
}

ZQMMDBbase::~ZQMMDBbase() = default;

void ZQMMDBbase::freeResponseStatus(MMSResponseHdr& header)
{
    if (header.errorString) {
        delete[] header.errorString;
        header.errorString = nullptr;
    }
}
