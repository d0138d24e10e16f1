/*
 * Sets the key password through one PinAttempts shared by all calls, sleeping on its pauses; the
 * engine is marked unlocked only when attempt returns.
 */
#include "crypto_setup/key_unlock.h"

#include "crypto_setup/crypto_engine_setup.h"
#include "crypto_setup/pin_attempts.h"

#include "crypto/engine/crypto_engine.h"

#include <thread>

namespace tessel {

void unlockKey(nxcrypto::CryptoEngine& engine, const QString& password)
{
    static PinAttempts attempts([](std::chrono::seconds pause) { std::this_thread::sleep_for(pause); });
    attempts.attempt(engine.getCurrentKeyName(), [&] { engine.setKeyPass(password); });
    markKeyUnlocked(engine);
}

} // namespace tessel
