// Runs of every procedure and cursor the library binds, shared by the
// routine walk and the routine fault sweep: a database filled with rows in
// every table, inputs that find those rows, and a run of a routine through
// its generated binding.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "Db/BindingCatalog.h"
#include "support/ZqTestDb.h"

// Inputs of a routine where the default (1 for a number, "v1" for a text,
// "('v1')" for an in-list of names) would not find the filled rows.
const std::map<std::string, std::vector<std::string>>& routineInputs();

// Rows 1..3 in every table of the database: each integer column holds the
// row's number, each text "v<n>" and each real the number too, so keys,
// foreign keys and the texts that join tables meet row by row.
void fillEveryTable(ZqTestDatabase& db);

// Runs the routine with its inputs (inputs: in place of routineInputs()'s
// and the defaults, when given); the rows it gave, or -1 when it failed
// (error: the code and text).
int runRoutine(const ZqCatalogEntry& e, std::string& error, const std::vector<std::string>* inputs = nullptr);

// Every procedure and cursor binding.
std::vector<const ZqCatalogEntry*> routines();
