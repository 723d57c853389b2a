#ifndef ZELQUENT_PARENTSFIRST_H
#define ZELQUENT_PARENTSFIRST_H

// The order in which a set of loose transactions can enter the memory pool one by one: a
// transaction offered before the parent it spends is refused for missing inputs.

#include <cstddef>
#include <vector>

class CTransaction;

/**
 * The positions of vtx in an order that puts every transaction after each one of vtx
 * whose outputs it spends: a parent that comes later in vtx moves up ahead of the first
 * one that spends it, and the rest keep the order of vtx. A transaction found twice
 * keeps both places.
 */
std::vector<size_t> ParentsFirstOrder(const std::vector<const CTransaction*>& vtx);

#endif // ZELQUENT_PARENTSFIRST_H
