// The store is built twice: for the game, and for the fault tests over a table of system calls
// (FIFTEEN_STORE_FAULTS). Each build's classes live in a namespace of their own, so that a test
// may link both (the windows bring the game's store) without one taking the other's place.
#pragma once

#ifdef FIFTEEN_STORE_FAULTS
#define FIFTEEN_STORE_BUILD_BEGIN inline namespace with_faults {
#else
#define FIFTEEN_STORE_BUILD_BEGIN inline namespace shipped {
#endif
#define FIFTEEN_STORE_BUILD_END }
