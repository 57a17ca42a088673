#pragma once

// A seam for tests that must stop a mapping writer between two slots, to show what readers and
// other writers meet when a writer's thread is preempted there. Shipped code never sets it;
// unset, it costs one atomic load per slot written.
namespace instruments::seams
{
using SlotHook = void (*) (int slot) noexcept;

/** Called on the writing thread after each slot a write section stores; nullptr for none. */
void setAfterSlotStore (SlotHook hook) noexcept;
void afterSlotStore (int slot) noexcept;
} // namespace instruments::seams
