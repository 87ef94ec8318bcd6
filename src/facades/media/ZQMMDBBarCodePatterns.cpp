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

int ZQMMDBBarCodePatterns::reassociatePatterns(std::list<int>& patternIds, int spareGroupId, DBtran* tran)
{
    MMSpareGroupToPatternsDB links(m_debug);
    if (zqTableResult(*this, links, links.deleteBySpareGroupId(spareGroupId, tran)) != 0)
        return -1;
    for (const int patternId : patternIds)
        if (zqTableResult(*this, links, links.addSpareGroupToPatterns(spareGroupId, patternId, tran)) != 0)
            return -1;
    return 0;
}
