// The engine plays a plain local audio file two ways: through its light path
// or through libmpv. Suites of behaviour tests run on both
// (OnEachAudioPath<Fixture> with TEST_P and INSTANTIATE_ON_EACH_AUDIO_PATH),
// so both are held to the same behaviour.
#pragma once

#include "players/lightaudio.h"
#include "players/mpvengine.h"

#include <gtest/gtest.h>
#include <string>

namespace testenv {

enum class AudioPath { Light, Mpv };

inline void UseAudioPath(AudioPath p) { players::UseLightAudioPath(p == AudioPath::Light); }

inline std::string AudioPathName(const ::testing::TestParamInfo<AudioPath>& i)
{
    return i.param == AudioPath::Light ? "LightPath" : "Libmpv";
}

// The engine plays its clip on that path.
inline bool PlaysOn(const players::MpvEngine& e, AudioPath p) { return e.isLight() == (p == AudioPath::Light); }

template <class Base>
class OnEachAudioPath : public Base, public ::testing::WithParamInterface<AudioPath> {
protected:
    using Base::Base;
    void SetUp() override
    {
        UseAudioPath(this->GetParam());
        Base::SetUp();
    }
    void TearDown() override
    {
        Base::TearDown();
        UseAudioPath(AudioPath::Light);
    }
    AudioPath path() const { return this->GetParam(); }
};

} // namespace testenv

#define INSTANTIATE_ON_EACH_AUDIO_PATH(Suite)                                                                     \
    INSTANTIATE_TEST_SUITE_P(EachPath, Suite,                                                                      \
                             ::testing::Values(testenv::AudioPath::Light, testenv::AudioPath::Mpv),                \
                             testenv::AudioPathName)
