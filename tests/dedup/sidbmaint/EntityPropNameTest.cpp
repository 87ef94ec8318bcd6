// Names of entity properties at the length of their column (1,024 bytes): a
// name that fits is written and read back by itself, whether 32-bit or
// 64-bit, once and again; a longer one is refused with 103 and nothing is
// written, never stored cut (a property no read by its name finds, whose
// second write collides with the first).
#include "support/ZqTestDb.h"

#include "log/MMDebug.h"
#include "tables/dedup/MMEntityPropDB.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class EntityPropNameTest : public ZqDbTest {
protected:
    long long properties()
    {
        ZqAllowFullScans all;
        return db->queryInt("SELECT COUNT(*) FROM MMEntityProp");
    }

    MMDebug debug;
};

TEST_F(EntityPropNameTest, ANameLongerThanItsColumnIsRefusedAndNothingIsWritten)
{
    const std::string e2 = "\xC3\xA9"; // é: two bytes
    struct Case {
        const char* what;
        std::string name;
        bool fits;
    } cases[] = {
        {"1,023 bytes", std::string(1023, 'a'), true},
        {"1,024 bytes", std::string(1024, 'b'), true},
        {"1,024 bytes ending in a two-byte character", std::string(1022, 'c') + e2, true},
        {"1,025 bytes", std::string(1025, 'd'), false},
        {"1,025 bytes ending in a two-byte character", std::string(1023, 'e') + e2, false},
        {"4,000 bytes", std::string(4000, 'f'), false},
    };
    long long stored = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (bool wide : {false, true}) {
            MMEntityPropDB props(debug);
            // The first write adds the property, the second updates it.
            for (long long value : {7LL, 8LL}) {
                const int rc = wide
                    ? props.setLongLongValue(1, MM_ENTITY_SIDB_SUBSTORE, c.name.c_str(), value, nullptr, 2)
                    : props.setIntValue(2, MM_ENTITY_SIDB_SUBSTORE, c.name.c_str(), static_cast<int>(value), nullptr,
                                        2);
                if (!c.fits) {
                    EXPECT_EQ(-1, rc);
                    EXPECT_EQ(MM_TABLE_ERR_ARGUMENT, props.getErrorCode());
                    EXPECT_NE(std::string::npos, std::string(props.m_errorString).find("longer than 1024 bytes"))
                        << props.m_errorString;
                    continue;
                }
                ASSERT_EQ(0, rc) << props.m_errorString;
                MMEntityProp_t row;
                ASSERT_EQ(0, props.getValue(wide ? 1 : 2, MM_ENTITY_SIDB_SUBSTORE, c.name.c_str(), row, nullptr, 2))
                    << props.m_errorString;
                EXPECT_EQ(c.name, row.propertyName);
                EXPECT_EQ(value, wide ? row.longlongValue : row.intValue);
            }
            if (c.fits)
                ++stored;
            EXPECT_EQ(stored, properties()) << "one row per name that fits, none for a longer one";
        }
    }
}

} // namespace
