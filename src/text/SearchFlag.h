#pragma once

// Bits of the search flags given to TextSearch::setup and the replace and find calls.
namespace SearchFlag {
enum : unsigned {
    IgnoreCase = 1,
    WholeWordOnly = 2,
    RegExp = 4,
};
}
