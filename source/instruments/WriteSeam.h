#pragma once

// A seam for tests that must stop a mapping writer between two slots, to show what readers and
// other writers meet when a writer's thread is preempted there; nothing else shows those
// interleavings on every run. It stays in the shipped class because those tests run the shipped
// code, not a copy. Shipped code never sets it, and a write section reads it once, when it
// opens: one load per mapping change, nothing per slot and nothing on a path that only reads.
namespace instruments::seams
{
using SlotHook = void (*) (int slot) noexcept;

/** Called on the writing thread after each slot a write section stores; nullptr for none. */
void setAfterSlotStore (SlotHook hook) noexcept;
SlotHook afterSlotStore() noexcept;
} // namespace instruments::seams
