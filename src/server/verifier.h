// verifier.h: replays re-simulated by worker processes. The simulation is
// one global state, so each worker is a process of its own playing one
// replay at a time; the server's threads hand replays to them through a
// bounded queue and wait for the verdict.
//
// verifier_start forks a spawner while the process is still one thread
// (after the tunables are loaded and replay_simulation_prepare ran); the
// spawner forks every worker, then and later, so each starts from that
// clean state. A worker reads a length-prefixed replay from its socket and
// writes back a fixed-size result. A worker that dies, or passes the
// deadline, is killed and replaced and only its request is refused.
// Workers hold nothing between replays, and die with the server.
#pragma once
#include <cstddef>
#include <cstdint>

#include "game/replay.h"

constexpr int VERIFIER_WORKERS_MAX = 64;

struct VerifierResult {
    ReplayVerdict verdict;
    RunTally tally;
    double game_time;
    char message[256];  // one line
};

enum class VerifierOutcome : uint8_t {
    verified,  // the result is the worker's verdict
    busy,      // every worker busy and the queue full: try again later
    overtime,  // the replay played past the deadline; its worker was replaced
    failed,    // the worker died or could not be reached; it was replaced
};

// Forks the spawner and `workers` workers (1..VERIFIER_WORKERS_MAX);
// `queue` requests may wait for a worker beyond those being played;
// `deadline_seconds` bounds one replay's play. False with one line on
// stderr when the processes cannot be made.
bool verifier_start(int workers, int queue, double deadline_seconds);
// Ends the workers and the spawner (waiting requests are refused).
void verifier_stop();

// Plays the replay on a worker; thread-safe. Blocks while the request waits
// its turn in the queue and while the worker plays.
VerifierOutcome verifier_run(const uint8_t* data, size_t size, VerifierResult* result);

// Workers alive now (the spawner replaces the dead ones on the next request).
int verifier_workers_alive();
