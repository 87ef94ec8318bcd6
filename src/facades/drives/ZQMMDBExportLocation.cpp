/*
 * Wraps the export location table behind a facade: each call builds a fresh MMExportLocationDB
 * with the facade's debug object, forwards the arguments and transaction, and hands the table's
 * return code to zqTableResult, which carries the outcome back into the facade. No state is kept
 * between calls.
 */
#include "facades/ZQMMDBExportLocation.h"
#include "facades/ZqFacadeSupport.h"

#include "tables/drives/MMExportLocationDB.h"

ZQMMDBExportLocation::ZQMMDBExportLocation() = default;

ZQMMDBExportLocation::~ZQMMDBExportLocation() = default;

int ZQMMDBExportLocation::addExportLocation(std::int32_t& exportLocationId, const char* name, std::int32_t value,
                                            const char* text, DBtran* tran)
{
    if (name == nullptr)
        return zqNullArgument(*this, "name");
    MMExportLocationDB table(m_debug);
    // The id goes through a local int because the table takes an int by reference; whatever rc the
    // table returns, its value is written back to the caller afterwards.
    int id = exportLocationId;
    const int rc = table.addExportLocation(name, id, value, text, tran);
    exportLocationId = id;
    return zqTableResult(*this, table, rc);
}

int ZQMMDBExportLocation::updateExportLocation(std::int32_t exportLocationId, const char* name, std::int32_t value,
                                               const char* text, DBtran* tran)
{
    if (name == nullptr)
        return zqNullArgument(*this, "name");
    MMExportLocationDB table(m_debug);
    return zqTableResult(*this, table, table.updateExportLocation(exportLocationId, name, value, text, tran));
}

int ZQMMDBExportLocation::removeExportLocation(std::int32_t exportLocationId, DBtran* tran)
{
    MMExportLocationDB table(m_debug);
    return zqTableResult(*this, table, table.removeExportLocationById(exportLocationId, tran));
}

int ZQMMDBExportLocation::getInfo(std::int32_t exportLocationId, MMExportLocation_t& row, DBtran* tran)
{
    MMExportLocationDB table(m_debug);
    return zqTableResult(*this, table, table.getInfo(exportLocationId, row, tran));
}
