// Particle definitions: the settings each line gives, which lines count, the wiggle switches,
// definitions read through the resource manager with pictures and children, children that lead
// back to their parent, and damaged files.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ObjectsTestSupport.h"
#include "engine/core/engine/VyResourceManager.h"
#include "engine/objects/VyAnimatedImage.h"
#include "engine/objects/VyParticlePool.h"
#include "engine/objects/VyParticleSystem.h"
#include "engine/objects/VySceneImage.h"
#include "tests/support/GameFolder.h"
#include "tests/support/LogCapture.h"

namespace {

using namespace objects_test;

// Registers the particle kind on first use only, because the engine and its resource manager are
// shared with the other tests and may already know the kind. Tests fetch definitions through here
// so that none depends on another having run first.
VyResourceManager &manager() {
    VyResourceManager &m = *engine()->resourceManager();
    if (!m.isKindRegistered(kVyResourceParticleSystem)) VyParticleSystem::registerKind(m);
    return m;
}

// Compares the four numbers of a range, in the order of a line such as "S 10 20 : 30 40": low and
// high at the start of emission, then low and high at its end. The vector must hold at least four
// values, since its length isn't checked.
void expectRange(const float actual[4], std::vector<float> expected, const std::string &what) {
    for (int i = 0; i < 4; i++) EXPECT_NEAR(actual[i], expected[size_t(i)], 1e-5f) << what << " [" << i << "]";
}

// One row of the table: the text to parse, how many of its lines must count as settings, and an
// optional look at the result.
struct LineCase {
    const char *text;
    int linesRead;
    // May be null, in which case the row checks only the line count and the invalid flag.
    std::function<void(const VyParticleSystem &)> check;
};

// Parses each row into a fresh definition that holds the defaults, so a check also sees what the
// text left alone. The null manager is enough because no row needs a picture or a child to be
// loaded.
TEST(ParticleDefinition, LinesGiveSettings) {
    using D = const VyParticleSystem &;
    const LineCase cases[] = {
        {"Q 0.5", 1,
         [](D d) {
             // Seconds become ticks at 100 a second, so 0.5 gives 50. A lone value fills both ends
             // of the delay, and the duration keeps its default of 100.
             EXPECT_EQ(d.delayMin, 50);
             EXPECT_EQ(d.delayMax, 50);
             EXPECT_EQ(d.duration, 100);
             EXPECT_EQ(d.loopLength, 0);
         }},
        {"Q 0.1 0.3 2 3.5", 1,
         [](D d) {
             EXPECT_EQ(d.delayMin, 10);
             EXPECT_EQ(d.delayMax, 30);
             EXPECT_EQ(d.duration, 200);
             EXPECT_EQ(d.loopLength, 350);
         }},
        {"Q -1 -2", 1, [](D d) { EXPECT_EQ(d.delayMin + d.delayMax, 0); }},
        {"E 20 5", 1,
         [](D d) {
             // A rate per second becomes a gap in ticks: 100 / 20 = 5 and 100 / 5 = 20. The rate
             // of 0 in the next row gives a gap of 0.
             EXPECT_EQ(d.spawnInterval, 5);
             EXPECT_EQ(d.spawnInterval2, 20);
         }},
        {"E 0", 1, [](D d) { EXPECT_EQ(d.spawnInterval + d.spawnInterval2, 0); }},
        {"C 3", 1, [](D d) { EXPECT_FLOAT_EQ(d.count2, 3.0f); }},
        {"C", 1, [](D d) { EXPECT_FLOAT_EQ(d.count + d.count2, 0.0f); }},
        {"Z 5\nH 1", 2,
         [](D d) {
             EXPECT_EQ(d.limit, 5);
             EXPECT_EQ(d.shape, 1);
         }},
        {"S 10 20 : 30 40", 1,
         [](D d) {
             expectRange(d.spreadX, {10, 20, 30, 40}, "S");
         }},
        {"S 5 : 7", 1,
         [](D d) {
             // One value on a side of the colon stands for both its low and its high end.
             expectRange(d.spreadX, {5, 5, 7, 7}, "S");
         }},
        {"Speed 3", 1,
         [](D d) {
             // The first letter of an unknown word picks the setting, so "Speed" is read as S. TSX
             // and TFX further down are nevertheless settings of their own.
             expectRange(d.spreadX, {3, 3, 3, 3}, "first token Speed");
         }},
        {"T 2 4", 1,
         [](D d) {
             // Without a colon the pair for the start of emission is repeated for the end.
             expectRange(d.spreadY, {2, 4, 2, 4}, "T");
         }},
        {"D 90\nN 10 20", 2,
         [](D d) {
             expectRange(d.direction, {90, 90, 90, 90}, "D");
             expectRange(d.rotation, {10, 20, 10, 20}, "N");
         }},
        {"V 100 200", 1,
         [](D d) {
             // Units per second become units per tick: 100 / 100 = 1 and 200 / 100 = 2.
             expectRange(d.speed, {1, 2, 1, 2}, "V per tick");
         }},
        {"W 2", 1,
         [](D d) {
             // An acceleration is divided by 100 twice, once for each factor of time: 2 / 10000 =
             // 0.0002. The single value serves both axes.
             EXPECT_FLOAT_EQ(d.accelX, 0.0002f);
             EXPECT_FLOAT_EQ(d.accelY, 0.0002f);
         }},
        {"L 1 2.5", 1,
         [](D d) {
             EXPECT_EQ(d.lifeMin, 100);
             EXPECT_EQ(d.lifeMax, 250);
         }},
        {"R 255 0\nG 128", 2,
         [](D d) {
             // Colour values run from 0 to 255 in the text and are stored as fractions; the lone
             // 128 fills both ends.
             EXPECT_FLOAT_EQ(d.red[0], 1.0f);
             EXPECT_FLOAT_EQ(d.red[1], 0.0f);
             EXPECT_FLOAT_EQ(d.green[0], 128.0f / 255.0f);
             EXPECT_FLOAT_EQ(d.green[1], 128.0f / 255.0f);
         }},
        {"F", 1,
         [](D d) {
             // A bare F sets 0.2, which differs from the 0.25 a new definition starts with, so
             // this shows that the line took effect.
             EXPECT_FLOAT_EQ(d.fadeIn, 0.2f);
             EXPECT_FLOAT_EQ(d.fadeOut, 0.2f);
         }},
        {"X 8\nY 2 : 6", 2,
         [](D d) {
             expectRange(d.sizeX, {8, 8, 8, 8}, "X");
             expectRange(d.sizeY, {2, 2, 6, 6}, "Y");
         }},
        {"M 1\nK 2\nU 1", 3,
         [](D d) {
             // The 2 leaves the K switch off, while 1 turns the other two on.
             EXPECT_TRUE(d.relativeSize);
             EXPECT_FALSE(d.keepOwnerSize);
             EXPECT_TRUE(d.ownerDirection);
         }},
        {"M 1\nM", 2, [](D d) { EXPECT_TRUE(d.relativeSize) << "a line without a value changes nothing"; }},
        {"O B 1\nO A 2\nO b 1\nO 7 1", 4,
         [](D d) {
             EXPECT_TRUE(d.worldSpace());
             EXPECT_TRUE(d.squareParticles());
             // The lower-case letter and the digit must not turn on another option, although both
             // lines still count among the four read.
             int others = 0;
             for (int i = 2; i < 26; i++) others += d.options[i];
             EXPECT_EQ(others, 0);
         }},
        {"b 2", 1, [](D d) { EXPECT_EQ(d.blendMode, 2); }},
        {"TSX 4 : 6\nTFX 1", 2,
         [](D d) {
             // The wiggle of an axis needs both an amplitude and a period; the TFY rows below show
             // that a missing or zero amplitude leaves it off.
             EXPECT_TRUE(d.wiggleX);
             expectRange(d.wiggleAmplitudeX, {4, 4, 6, 6}, "TSX");
             expectRange(d.wigglePeriodX, {100, 100, 100, 100}, "TFX in ticks");
         }},
        {"TFY 1", 1, [](D d) { EXPECT_FALSE(d.wiggleY) << "a period without an amplitude"; }},
        {"TSY 0 : 0\nTFY 1", 2, [](D d) { EXPECT_FALSE(d.wiggleY) << "an amplitude of 0"; }},
        {"  \n\t\n\x01\x02", 0, nullptr},
        {"x 5\nz 1\n# note\nP child.particles", 0, nullptr},
        {"O A 1", 1, nullptr},
        {"A 0 255\r\nQ 1\r\n", 2, [](D d) { EXPECT_FLOAT_EQ(d.alpha[1], 1.0f); }},
    };
    for (const LineCase &c : cases) {
        VyParticleSystem d;
        d.setDefaults();
        EXPECT_EQ(d.parse(nullptr, c.text), c.linesRead) << c.text;
        // A definition becomes valid as soon as one line counts. Comments, unknown letters and P
        // lines don't count, so a text holding nothing else stays invalid.
        EXPECT_EQ(d.invalid, c.linesRead == 0) << c.text;
        // Calling an empty std::function would throw, hence the test for the rows without a check.
        if (c.check) c.check(d);
    }
}

// A new definition has usable values but is still marked invalid; only a parsed setting clears
// that mark.
TEST(ParticleDefinition, DefaultsOfANewDefinition) {
    VyParticleSystem d;
    d.setDefaults();
    EXPECT_TRUE(d.invalid);
    EXPECT_EQ(d.duration, 100);
    EXPECT_EQ(d.spawnInterval, 10);
    EXPECT_FLOAT_EQ(d.count, 1.0f);
    EXPECT_EQ(d.lifeMin, 100);
    EXPECT_FLOAT_EQ(d.fadeIn, 0.25f);
    expectRange(d.spreadX, {10, 10, 10, 10}, "S");
}

// Oversized numbers stop at kMaxTicks in either direction instead of overflowing the conversion to
// ticks. The tiny rate reaches the same limit through division: 100 / 0.0000001 would be
// 1,000,000,000 ticks.
TEST(ParticleDefinition, ExtremeNumbersAreHeld) {
    VyParticleSystem d;
    d.setDefaults();
    d.parse(nullptr, "L 99999999999999999999 -99999999999999999999\nQ 0 0 99999999999999999999\nE 0.0000001\n");
    EXPECT_EQ(d.lifeMin, VyParticleSystem::kMaxTicks);
    EXPECT_EQ(d.lifeMax, -VyParticleSystem::kMaxTicks);
    EXPECT_EQ(d.duration, VyParticleSystem::kMaxTicks);
    EXPECT_EQ(d.spawnInterval, VyParticleSystem::kMaxTicks);
}

// All files are written before the first get, since a definition is read once and then kept by the
// manager. Names inside a definition are resolved against its own folder, as the picture's full
// name shows.
TEST(ParticleDefinition, FilesThroughTheManager) {
    gameFolder();
    writeGameFile("data/particles/def_spark.particles", "Q 0.2\nI spark.png 2 4 1 10 0.5\nb 2\n");
    writeGameFile("data/particles/def_anim.particles", "I smoke.anim\n");
    writeGameFile("data/particles/smoke.anim", "Duration=1\nspark.png\n");
    writeGameFile("data/particles/def_parent.particles", "C 1\nP def_spark.particles\nP def_missing.particles\n");

    VyParticleSystem *spark = VyParticleSystem::get(manager(), "data/particles/def_spark.particles");
    ASSERT_NE(spark, nullptr);
    EXPECT_FALSE(spark->invalid);
    EXPECT_EQ(spark->kind(), kVyResourceParticleSystem);
    EXPECT_EQ(spark->delayMin, 20);
    auto *image = dynamic_cast<VySceneImage *>(spark->picture());
    ASSERT_NE(image, nullptr);
    EXPECT_STREQ(image->name, "data/particles/spark.png");
    // The numbers after the file name are rows, columns, first frame, frames per second and a
    // delay in seconds, so 0.5 becomes 50 ticks.
    EXPECT_EQ(image->rows, 2);
    EXPECT_EQ(image->columns, 4);
    EXPECT_EQ(image->firstFrame, 1);
    EXPECT_FLOAT_EQ(image->fps, 10.0f);
    EXPECT_EQ(image->delay, 50);
    EXPECT_EQ(image->blendMode, 2) << "a blend mode read after the picture applies to it";
    // A second get must return the same object, not a fresh parse; the parent's first child below
    // relies on this too.
    EXPECT_EQ(VyParticleSystem::get(manager(), "data/particles/def_spark.particles"), spark);

    VyParticleSystem *animated = VyParticleSystem::get(manager(), "data/particles/def_anim.particles");
    ASSERT_NE(animated, nullptr);
    auto *animation = dynamic_cast<VyAnimatedImage *>(animated->picture());
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(animation->animations.count(), 1);

    VyParticleSystem *parent = VyParticleSystem::get(manager(), "data/particles/def_parent.particles");
    ASSERT_NE(parent, nullptr);
    ASSERT_EQ(parent->children().size(), 2u);
    EXPECT_EQ(parent->children()[0], spark);
    // A child whose file is missing keeps its place in the list as an invalid definition, so the
    // count stays at two.
    EXPECT_TRUE(parent->children()[1]->invalid) << "a child that names no file";

    // A missing file, or one that holds no setting, gives emitters that show nothing, and says so
    // at its first use.
    writeGameFile("data/particles/def_blank.particles", "x 5\n# notes only\nP\n");
    for (const char *path : {"data/particles/nothing_here.particles", "data/particles/def_blank.particles"}) {
        const std::string warning =
            std::string("Particles: ") + path + " is missing or holds no setting, its emitters show nothing, WARNING";
        LogCapture first;
        VyParticleSystem *definition = VyParticleSystem::get(manager(), path);
        ASSERT_NE(definition, nullptr) << path;
        EXPECT_TRUE(definition->invalid) << path;
        EXPECT_NE(first.text().find(warning), std::string::npos) << first.text();
        // Opened after the first get, so only a repeated warning could appear in it.
        LogCapture again;
        VyParticleSystem::get(manager(), path);
        EXPECT_EQ(again.text().find(warning), std::string::npos) << "once";
    }
}

// Loads a definition that names itself and a ring of three, a to b to c to a. The link that would
// close a ring is dropped with an error, while the rest of the definition stays valid.
TEST(ParticleDefinition, ChildrenLeadingBackAreRefused) {
    gameFolder();
    writeGameFile("data/particles/cyc_self.particles", "C 1\nP cyc_self.particles\n");
    writeGameFile("data/particles/cyc_a.particles", "C 1\nP cyc_b.particles\n");
    writeGameFile("data/particles/cyc_b.particles", "C 2\nP cyc_c.particles\n");
    writeGameFile("data/particles/cyc_c.particles", "C 3\nP cyc_a.particles\n");

    // Must be open before the first get, because the refusal is logged while the files are being
    // read.
    LogCapture log;
    VyParticleSystem *self = VyParticleSystem::get(manager(), "data/particles/cyc_self.particles");
    VyParticleSystem *a = VyParticleSystem::get(manager(), "data/particles/cyc_a.particles");
    const std::string text = log.text();
    ASSERT_NE(self, nullptr);
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(self->children().empty());
    EXPECT_FALSE(self->invalid);
    EXPECT_NE(text.find("Particles: data/particles/cyc_self.particles names itself"), std::string::npos) << text;
    EXPECT_NE(text.find(", ERROR"), std::string::npos);
    // Whichever link closes the ring is refused; what remains is a chain.
    int depth = 0;
    for (const VyParticleSystem *d = a; d; d = d->children().empty() ? nullptr : d->children()[0]) {
        ASSERT_LE(d->children().size(), 1u);
        // The chain can hold at most a, b and c. If a ring had survived, this assertion would end
        // the walk at the fourth step instead of looping forever.
        ASSERT_LT(++depth, 4);
    }

    // An emitter of any of them starts and runs.
    VyParticlePool pool;
    VyParticleSystemInstance instance(&pool, a);
    instance.start(nullptr, true, nullptr, nullptr, 0, 0);
    // Twenty ticks cover two of the default spawn gaps of 10 and fall short of the default lifeMin
    // of 100, so spawned particles are still alive at the count.
    for (int i = 0; i < 20; i++) instance.update(2);
    EXPECT_GT(instance.totalLiveCount(), 0);
    instance.clear();
}

// Runs an emitter on every damaged copy of a text that uses most settings. Nothing is asserted
// about the values: the test passes when each copy parses, updates, draws and clears without
// crashing or hanging.
TEST(ParticleDefinition, DamagedCopiesParseAndRun) {
    const std::string good =
        "Q 0.1 0.2 1 2\nE 50 20\nC 2 3\nZ 40\nH 1\nS 5 10 : 20 30\nT 5\nD 0 360\nV 10 20\nW 1 2\nL 0.3 0.5\n"
        "R 255 0\nA 0 255\nF 0.1 0.3\nX 4 8\nY 2\nN 0 90\nM 1\nK 1\nTSX 2 4\nTFX 0 0.5\nTSY 1\nTFY 0.2\nO B 1\n";
    std::vector<std::string> copies;
    // Every prefix, from the empty text at n = 0 to the undamaged one at n = good.size().
    for (size_t n = 0; n <= good.size(); n++) copies.push_back(good.substr(0, n));
    for (size_t i = 0; i < good.size(); i++) {
        // Separators are kept, so the damage falls on letters, digits and signs.
        if (good[i] == ' ' || good[i] == '\n') continue;
        std::string flipped = good;
        // Flipping often gives unreadable characters. The Z of "Z 40" becomes a null character
        // (0x5A ^ 0x5A), which ends the text there when it is passed through c_str().
        flipped[i] = char(flipped[i] ^ 0x5A);
        copies.push_back(flipped);
        // Overwrites the same position again, so this copy too differs from the good text in at
        // most one character.
        flipped[i] = '0';
        copies.push_back(flipped);
    }
    // Needed here because this test doesn't call engine(), which otherwise builds the tables.
    buildTrigTables();
    VyParticlePool pool;
    VyDrawnElement owner;
    VyQuadTransform unsized;
    // A zero width and a negative height give the emitter a degenerate owner, which matters
    // because "M 1" in the text makes sizes relative.
    unsized.baseWidth.setNumber(0);
    unsized.baseHeight.setNumber(-3);
    owner.setQuad(unsized);
    for (const std::string &text : copies) {
        VyParticleSystem d;
        d.setDefaults();
        d.parse(nullptr, text.c_str());
        VyParticleSystemInstance instance(&pool, &d);
        instance.start(&owner, true, nullptr, &owner, 0, 0);
        // Thirty ticks outlast the longest start delay of the undamaged text, 0.2 s or 20 ticks,
        // so it does emit before the draw.
        for (int i = 0; i < 30; i++) instance.update(2);
        instance.draw(1.0f);
        instance.clear();
    }
}

}  // namespace
