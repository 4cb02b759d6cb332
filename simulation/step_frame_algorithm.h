// The whole-frame gravity step, written once over a lane type V and
// instantiated by each path with its own: step_particles_vector.cpp for AVX2
// and for AVX-512 (intrinsics, compiled once per instruction set), and
// step_particles_array.cpp for plain C++ arrays of four lanes, which runs
// anywhere and is there for the tests (its entry points are reached only
// through step_test_hooks.h). Its parts, each in a header of its own:
//
//   step_force_factors.h  the force factors, one pull or a block of them
//   step_frame_main.h     the main thread's side: the chain and its passes
//   step_frame_helper.h   the helper thread's side: rows worked out ahead
//
// and here the path's entry points made from them (PathOf). Everything in
// them has internal linkage, so that each path's copy is compiled for its
// own instruction set and none can be picked by the linker for another.
//
// HOW THE FRAME IS ORDERED
//
// The frame must give the store that StepParticle(0), ..., StepParticle(n-1)
// give, bit for bit. Particle i's velocity is a running float sum, rounded
// after every pull, in the order j = 0, 1, ..., i-1, i+1, ..., n-1. The pulls
// of the particles below i use their moved positions, those above i the
// unmoved ones. That leaves one chain of dependent fused multiply-adds that
// nothing can shorten: particle i can take in the pull of i-1 only once i-1
// has moved, and then the pulls above it one after another. Everything else
// is done beside that chain:
//
//  - The pulls on particle i+1 of the particles above it use unmoved
//    positions only, so they are worked out (force factor and offset, with
//    the double division) in vector registers while particle i's chain runs,
//    and stored for i+1's chain to read.
//  - Once particle p has moved, its pull is the next term of every later
//    particle's sum. Each later particle keeps its sum in accX/accY, and one
//    vector pass adds p's pull to all of them while the chain of particle
//    p + kMovedDelay runs (the delay gives a helper thread time to work the
//    pass's divisions out, see step_hand_over.h). By the time particle
//    i's turn comes its sum already holds the pulls of 0 .. i-1-kMovedDelay;
//    those of the particles after them are added one by one during the
//    chain of i-1, the pull of i-1 itself on the spot, and then comes the
//    chain over the particles above i.
//
// Both vector passes run over the same particle range as the chain, so one
// loop over blocks of that range interleaves them with the chain's scalar
// FMAs, and the processor overlaps the independent vector work with the
// chain's latency. All terms use the reference's roundings in the reference's
// order (step_force_factors.h; the sums by fused multiply-add), so every
// stored value is the reference's to the last bit, NaN included.
//
// What slows the chain is vector work that competes with its FMAs for issue:
// float additions and subtractions, and divisions, slow a frame measurably,
// where multiplies and FMAs, conversions, loads and stores do not
// (docs/performance.md). So the lane types form the offsets a - b as the
// fused 1 * a - b: the same single rounding, NaN and signed zero as a
// subtraction, issued on the multiply pipes.
//
// Where the processor's divider, not the chain, is the limit (on Intel
// cores a frame's N(N-1) double divisions take about as long as its chain),
// a helper thread works out rows of force factors ahead and hands them over
// (step_frame_helper.h, step_hand_over.h); the main thread then only forms
// the offsets and runs the fused multiply-adds. Every force factor is
// divided on the divider: working some out on the FMA units from a
// reciprocal estimate made whole frames slower on every processor tried
// (docs/performance.md).
//
// Nothing from the standard library is used in any of the parts, not even
// std::min: an inline template instantiated by a vector path would be
// compiled for its instruction set and could be picked by the linker for
// callers elsewhere.
#pragma once

#include "simulation/step_force_factors.h"
#include "simulation/step_frame_helper.h"
#include "simulation/step_frame_main.h"
#include "simulation/step_particles_paths.h"

namespace simulation::step_paths {
namespace {

// The entry points of the path on lanes V.
template <class V>
constexpr VectorPath PathOf() {
  return {.step = &StepFrame<V>, .help = &HelpFrame<V>, .forceFactors = &ForceFactors<V>};
}

}  // namespace
}  // namespace simulation::step_paths
