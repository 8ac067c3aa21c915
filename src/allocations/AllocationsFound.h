#pragma once

#include "allocations/ResultTable.h"

// What the allocations window reads for one account: the allocations form's
// answer and the posted rows of every transaction it names.
struct AllocationsFound
{
    ResultTable allocations;   // TransactionID, then the allocation function's columns
    ResultTable posted;        // every column of dbo.PostAR, ordered by AutoIdx
};
