// Barcode patterns, their conditions and their links to spare media groups.
#include "facades/ZQMMDBBarCodePatterns.h"

#include "facades/ZqFacadeSupport.h"
#include "tables/media/MMBarCodePatternConditionsDB.h"
#include "tables/media/MMBarCodePatternsDB.h"
#include "tables/media/MMSpareGroupToPatternsDB.h"

ZQMMDBBarCodePatterns::ZQMMDBBarCodePatterns() = default;

ZQMMDBBarCodePatterns::~ZQMMDBBarCodePatterns() = default;

int ZQMMDBBarCodePatterns::addPattern(MMBarCodePatterns_t pattern, int& patternId, DBtran* tran)
{
    MMBarCodePatternsDB patterns(m_debug);
    return zqTableResult(*this, patterns, patterns.addBarCodePatterns(pattern, patternId, tran));
}

int ZQMMDBBarCodePatterns::changePattern(MMBarCodePatterns_t pattern, DBtran* tran)
{
    MMBarCodePatternsDB patterns(m_debug);
    return zqTableResult(*this, patterns, patterns.changePattern(pattern, tran));
}

int ZQMMDBBarCodePatterns::removePattern(int patternId, DBtran* tran)
{
    MMBarCodePatternsDB patterns(m_debug);
    return zqTableResult(*this, patterns, patterns.deleteByPatternId(patternId, tran));
}

int ZQMMDBBarCodePatterns::addPatternCondition(MMBarCodePatternConditions_t condition, DBtran* tran)
{
    MMBarCodePatternConditionsDB conditions(m_debug);
    return zqTableResult(*this, conditions, conditions.addBarCodePatternConditions(condition, tran));
}

int ZQMMDBBarCodePatterns::removeAllPatternConditions(int patternId, DBtran* tran)
{
    MMBarCodePatternConditionsDB conditions(m_debug);
    return zqTableResult(*this, conditions, conditions.deleteByPatternId(patternId, tran));
}

namespace {

// The spare group's links removed, then one added per pattern, on tran.
int relinkPatterns(ZQMMDBBarCodePatterns& facade, MMDebug& debug, const std::list<int>& patternIds, int spareGroupId,
                   DBtran* tran)
{
    MMSpareGroupToPatternsDB links(debug);
    if (zqTableResult(facade, links, links.deleteBySpareGroupId(spareGroupId, tran)) != 0)
        return -1;
    for (const int patternId : patternIds)
        if (zqTableResult(facade, links, links.addSpareGroupToPatterns(spareGroupId, patternId, tran)) != 0)
            return -1;
    return 0;
}

} // namespace

int ZQMMDBBarCodePatterns::reassociatePatterns(std::list<int>& patternIds, int spareGroupId, DBtran* tran)
{
    // On the caller's transaction the links go as its work: its rollback
    // keeps the old ones. Without one, the removal and the new links are one
    // unit of their own, so a failure part-way keeps the old links.
    if (tran != nullptr)
        return relinkPatterns(*this, m_debug, patternIds, spareGroupId, tran);
    ZqUnit unit(nullptr);
    if (unit.start(*this) != 0)
        return -1;
    if (relinkPatterns(*this, m_debug, patternIds, spareGroupId, unit.get()) != 0)
        return -1;
    return unit.commit(*this) != 0 ? -1 : 0;
}
