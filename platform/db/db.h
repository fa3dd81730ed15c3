#pragma once
// Database access for the ERP data module: a connection to PostgreSQL (libpq)
// or SQLite, queries with named parameters that are always bound, typed column
// reads, array execution, transactions, and memory tables with cached updates.
//
// SQL texts hold named parameters (":filial"); they are sent as bound values
// ($1 for PostgreSQL, ?1 for SQLite), never spliced into the text.
#include "platform/db/db_connection.h"
#include "platform/db/db_memtable.h"
#include "platform/db/db_sql.h"
#include "platform/db/db_value.h"
