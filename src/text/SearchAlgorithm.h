#pragma once

// The search methods TextSearch offers; RegExp is chosen whenever the RegExp flag is set.
namespace SearchAlgorithm {
enum : int {
    StdSearch = 0,
    QuickSearch = 1,
    ShiftAnd = 2,
    Tessolin = 3,
    BNDM = 4,
    SBNDM = 5,
    RegExp = 6,
};
}
