#pragma once

#include <memory>
#include <mutex>

/** One copy of each network's compiled-in weights per process: every plug-in
    instance's networks read it, each with a history of its own. */
namespace SharedWeights
{
/** The process's network of type Network built with the compiled-in weights,
    decoded and checked on the first call. A decode that fails throws as the
    network's constructor does, and the next call tries again. Any thread but
    the audio thread; the network is never run, only read. */
template <typename Network>
const Network& compiledIn()
{
    static std::mutex mutex;
    static std::unique_ptr<const Network> network;
    const std::lock_guard lock (mutex);
    if (network == nullptr)
        network = std::make_unique<const Network>();
    return *network;
}

/** A network of its own (fresh history and scratch) reading the process's one
    copy of the compiled-in weights. */
template <typename Network>
std::unique_ptr<Network> makeNetwork()
{
    return Network::sharingWeightsOf (compiledIn<Network>());
}
} // namespace SharedWeights
