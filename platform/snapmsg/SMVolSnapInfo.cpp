/*
 * Holds the operations of a volume-snapshot set on its record lists: appending records, removing
 * metadata, finding a snap's volume through the maps, emptying chosen parts, packing and unpacking
 * set-level metadata, checking consistency before storage, and building log text. Records live in
 * std::list members that the add methods append to. packMetaData may renumber entries in
 * m_metaData, and unpackMetaData replaces packed rows there in place. isDataValidForDB writes the
 * set's error code and text when it fails, and dump reports those fields with the list sizes.
 */
#include "snapmsg/SMVolSnapInfo.h"

#include "event/EvGetLocText.h"

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

// Builds the packed text for one reference from its entries, in the order given; packMetaData
// passes pointers into m_metaData, which stay valid only while that list is not changed.
std::string smPackMetaDataText(const std::list<const SMMetaDataInfo*>& entries);

const std::string& SMVolSnapInfo::getSnapOpTypeStr(std::string& text) const
{
    // Writes into the caller's string and returns it, so the call can sit inline in a log
    // expression; type 3 gives "SnapOpType[3]".
    text = "SnapOpType[" + std::to_string(m_SnapOpType) + "]";
    return text;
}

// The unnamed bool is ignored here and in the other add overloads; every record is appended as
// given.
void SMVolSnapInfo::addVolume(const SMVolumeInfo& volume, bool) { m_volumes.push_back(volume); }

void SMVolSnapInfo::addSnap(const SMSnapInfo& snap, bool) { m_snaps.push_back(snap); }

void SMVolSnapInfo::addVolSnapMap(const SMVolSnapMapInfo& map, bool) { m_maps.push_back(map); }

void SMVolSnapInfo::addMetaData(const SMMetaDataInfo& metaData, bool) { m_metaData.push_back(metaData); }

void SMVolSnapInfo::addSnapShotEngine(const SMSnapShotEngineInfo& engine) { m_engines.push_back(engine); }

void SMVolSnapInfo::addControlHost(const SMControlHostInfo& controlHost) { m_controlHosts.push_back(controlHost); }

void SMVolSnapInfo::addVolume(SMVolumeInfo&& volume, bool) { m_volumes.push_back(std::move(volume)); }

void SMVolSnapInfo::addSnap(SMSnapInfo&& snap, bool) { m_snaps.push_back(std::move(snap)); }

void SMVolSnapInfo::addVolSnapMap(SMVolSnapMapInfo&& map, bool) { m_maps.push_back(std::move(map)); }

void SMVolSnapInfo::addMetaData(SMMetaDataInfo&& metaData, bool) { m_metaData.push_back(std::move(metaData)); }

void SMVolSnapInfo::addSnapShotEngine(SMSnapShotEngineInfo&& engine) { m_engines.push_back(std::move(engine)); }

void SMVolSnapInfo::addControlHost(SMControlHostInfo&& controlHost)
{
    m_controlHosts.push_back(std::move(controlHost));
}

void SMVolSnapInfo::deleteMetaData(const std::set<int>& ids)
{
    // Removes every matching entry, duplicates included; an id not in the list removes nothing.
    m_metaData.remove_if([&ids](const SMMetaDataInfo& entry) { return ids.count(entry.getMetaDataId()) != 0; });
}

void SMVolSnapInfo::deleteMetaData(int metaDataId)
{
    for (auto it = m_metaData.begin(); it != m_metaData.end(); ++it) {
        if (it->getMetaDataId() == metaDataId) {
            // Only the first entry with the id goes; erase invalidates it, so the loop must return
            // at once.
            m_metaData.erase(it);
            return;
        }
    }
}

SMVolSnapInfo::MetaDataList::iterator SMVolSnapInfo::deleteMetaData(MetaDataList::iterator pos)
{
    // Passing end returns end unchanged, since erasing end is not allowed.
    return pos == m_metaData.end() ? pos : m_metaData.erase(pos);
}

int SMVolSnapInfo::GetVolumeInfoBySnapId(int snapId, SMVolumeInfo& volume) const
{
    // Maps are tried in list order, and a map whose volume the set lacks falls through to the next
    // one. For maps (snap 5, vol 9) and (snap 5, vol 3), with only volume 3 held, the result is
    // volume 3 and 0.
    for (const SMVolSnapMapInfo& map : m_maps) {
        if (map.getSMSnapId() != snapId)
            continue;
        for (const SMVolumeInfo& candidate : m_volumes) {
            if (candidate.getSMVolumeId() == map.getSMVolumeId()) {
                volume = candidate;
                return 0;
            }
        }
    }
    return -1;
}

void SMVolSnapInfo::reset(int code)
{
    // Each bit acts on its own; code 0x0C empties the records, engines and hosts but keeps the
    // snap source map.
    if (code & SM_RESET_RECORDS) {
        m_volumes.clear();
        m_snaps.clear();
        m_maps.clear();
        m_metaData.clear();
    }
    if (code & SM_RESET_ENGINES_HOSTS) {
        m_engines.clear();
        m_controlHosts.clear();
    }
    if (code & SM_RESET_SNAP_SOURCE_MAP)
        m_snapSourceIdMap.clear();
}

void SMVolSnapInfo::packMetaData(std::set<int>& packedIds, MetaDataList& packed)
{
    packedIds.clear();
    packed.clear();
    auto packs = [](const SMMetaDataInfo& entry) {
        return entry.getRefType() == SM_REF_SET && entry.getDbOpMode() != MMSM_DBOP_TRANSIENT;
    };
    std::set<int> otherIds;
    // Starting at 0 keeps fresh ids negative and below every id present. For ids 4 (not packed), 4
    // (packed) and -2, lowest becomes -2, so the packed 4 is renumbered to -3.
    int lowest = 0;
    for (const SMMetaDataInfo& entry : m_metaData) {
        lowest = std::min(lowest, entry.getMetaDataId());
        if (!packs(entry))
            otherIds.insert(entry.getMetaDataId());
    }
    // Reference id -> the entries of it, in list order; references in the
    // order of their first entry.
    std::vector<int> order;
    std::map<int, std::list<const SMMetaDataInfo*>> byReference;
    for (SMMetaDataInfo& entry : m_metaData) {
        if (!packs(entry))
            continue;
        // The new id is written into the entry in m_metaData itself, so the set's own list
        // changes.
        if (otherIds.count(entry.getMetaDataId()) != 0)
            entry.setMetaDataId(--lowest);
        packedIds.insert(entry.getMetaDataId());
        // emplace keeps a reference's existing list; only its first entry adds it to order, which
        // fixes the output order.
        auto inserted = byReference.emplace(entry.getRefId(), std::list<const SMMetaDataInfo*>());
        if (inserted.second)
            order.push_back(entry.getRefId());
        inserted.first->second.push_back(&entry);
    }
    for (int refId : order) {
        SMMetaDataInfo row;
        // Each packed row is new: id 0, marked for adding.
        row.setMetaDataId(0);
        row.setMetaDataType(SM_MDT_PACKED);
        row.setRefType(SM_REF_SET);
        row.setRefId(refId);
        row.setMetaData(smPackMetaDataText(byReference[refId]));
        row.setDbOpMode(MMSM_DBOP_ADD);
        packed.push_back(row);
    }
}

bool SMVolSnapInfo::unpackMetaData(std::string* reason)
{
    bool whole = true;
    for (auto it = m_metaData.begin(); it != m_metaData.end();) {
        if (!it->isPacked()) {
            ++it;
            continue;
        }
        std::list<SMMetaDataInfo> entries;
        std::string why;
        if (!it->unpack(entries, &why)) {
            // reason keeps only the first failing row's text; later failures still make the result
            // false.
            if (whole && reason != nullptr)
                *reason = why;
            whole = false;
        }
        // splice puts the entries before the packed row, and it still points at that row, so erase
        // removes it and steps past them without revisiting them.
        m_metaData.splice(it, entries);
        it = m_metaData.erase(it);
    }
    return whole;
}

bool SMVolSnapInfo::isDataValidForDB()
{
    std::set<int> volumeIds;
    for (const SMVolumeInfo& volume : m_volumes) {
        // insert reports false on a repeat, so the first duplicate id stops the check.
        if (!volumeIds.insert(volume.getSMVolumeId()).second) {
            m_ErrorCode = SM_ERR_INCONSISTENT_SET;
            m_ErrorString = "Two volumes of the set have the id " + std::to_string(volume.getSMVolumeId()) + ".";
            return false;
        }
    }
    std::set<int> snapIds;
    for (const SMSnapInfo& snap : m_snaps) {
        if (!snapIds.insert(snap.getSMSnapId()).second) {
            m_ErrorCode = SM_ERR_INCONSISTENT_SET;
            m_ErrorString = "Two snaps of the set have the id " + std::to_string(snap.getSMSnapId()) + ".";
            return false;
        }
    }
    for (const SMVolSnapMapInfo& map : m_maps) {
        // Transient maps are not stored, so they need not match the set's records.
        if (map.getDbOpMode() == MMSM_DBOP_TRANSIENT)
            continue;
        // Both id sets cover the whole lists, so a map's volume and snap may appear anywhere in
        // them.
        if (volumeIds.count(map.getSMVolumeId()) == 0 || snapIds.count(map.getSMSnapId()) == 0) {
            m_ErrorCode = SM_ERR_INCONSISTENT_SET;
            m_ErrorString = "The volume-snap map " + std::to_string(map.getSMVolSnapMapId()) + " names volume " +
                std::to_string(map.getSMVolumeId()) + " and snap " + std::to_string(map.getSMSnapId()) +
                ", which the set does not hold both.";
            return false;
        }
    }
    return true;
}

void SMVolSnapInfo::dump(std::string& text) const
{
    text = "JobId[" + std::to_string(m_JobId) + "] OpMode[" + std::to_string(m_OpMode) + "] RetrieveValidFlags[" +
        std::to_string(m_RetrieveValidFlags) + "] SnapActionFlagsEx[" + std::to_string(m_SnapActionFlagsEx) +
        "] Status[" + std::to_string(m_Status) + "] ErrorCode[" + std::to_string(m_ErrorCode) + "] Volumes[" +
        std::to_string(m_volumes.size()) + "] Snaps[" + std::to_string(m_snaps.size()) + "] Maps[" +
        std::to_string(m_maps.size()) + "] MetaData[" + std::to_string(m_metaData.size()) + "] Engines[" +
        std::to_string(m_engines.size()) + "] ControlHosts[" + std::to_string(m_controlHosts.size()) + "]";
    std::string part;
    // Each record adds one line "<kind> { <its text>}" under the header line.
    auto append = [&text, &part](const char* kind) {
        text += "\n";
        text += kind;
        text += " { ";
        text += part;
        text += "}";
    };
    for (const SMVolumeInfo& v : m_volumes) {
        v.dump(part);
        append("SMVolumeInfo");
    }
    for (const SMSnapInfo& s : m_snaps) {
        s.dump(part);
        append("SMSnapInfo");
    }
    for (const SMVolSnapMapInfo& m : m_maps) {
        m.dump(part);
        append("SMVolSnapMapInfo");
    }
    for (const SMMetaDataInfo& m : m_metaData) {
        m.dump(part);
        append("SMMetaDataInfo");
    }
    for (const SMSnapShotEngineInfo& e : m_engines) {
        e.dump(part);
        append("SMSnapShotEngineInfo");
    }
    for (const SMControlHostInfo& c : m_controlHosts) {
        c.dump(part);
        append("SMControlHostInfo");
    }
}

void SMVolSnapInfo::getErrStringForErrCode(int code, std::string& text)
{
    const int id = zq::catalogue::errorTextId(code);
    // An id of 0 means the code has no catalogue text; a failed lookup also falls back, so code 5
    // without text gives "Snapshot operation failed with error 5."
    if (id != 0 && zq::catalogue::lookup(id, text))
        return;
    text = "Snapshot operation failed with error " + std::to_string(code) + ".";
}
