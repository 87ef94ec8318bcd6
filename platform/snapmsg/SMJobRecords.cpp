/*
 * Formats two job records for log lines: an active snap writes each field as "Name[value] " into
 * the caller's buffer, replacing its content, and an operation statistic returns its ids and then
 * its volumes as volumeId:mountVolumeId pairs.
 */
#include "snapmsg/SMJobRecords.h"

#include <string>

void SMActiveSnapInfo::dump(std::string& text) const
{
    text.clear();
    text += "SMSnapId[" + std::to_string(m_SMSnapId) + "] ";
    text += "ArrayName[" + m_ArrayName + "] ";
    text += "SourceDevice[" + m_SourceDevice + "] ";
    text += "TargetDevice[" + m_TargetDevice + "] ";
    text += "Status[" + std::to_string(m_Status) + "] ";
    text += "Flags[" + std::to_string(m_Flags) + "] ";
}

std::string ISSnapOpStat::dump() const
{
    std::string text = "ReqId[" + std::to_string(m_reqId) + "] WorkerProcessId[" + std::to_string(m_workerProcessId) +
        "] WorkerThreadId[" + std::to_string(m_workerThreadId) + "] Volumes[";
    for (std::size_t i = 0; i < m_volumes.size(); ++i) {
        // A space goes only between pairs: volumes (4,9) and (5,10) give "Volumes[4:9 5:10] ".
        if (i != 0)
            text += ' ';
        text += std::to_string(m_volumes[i].first) + ':' + std::to_string(m_volumes[i].second);
    }
    text += "] ";
    return text;
}
