// The classic match-3 rules: falling straight and diagonally around walls, refilling from the drop
// table under the seeded generator, shape removal with special figures, the hint search and the
// reshuffle when no move is left.

#include "tests/engine/minigames/match3classic/Match3Fixture.h"

namespace {

// Events the scene's script counts, with the last arguments of onDestroyed and onClick.
const char *const kCountingScript =
    "fun onResetFigures {\n add #resets 1\n}\n"
    "fun onMove {\n add #moves 1\n}\n"
    "fun onStartDestroying %type %def %x %y %col %row {\n add #starts 1\n}\n"
    "fun onDestroyed %type %def %x %y %col %row {\n add #destroyed 1\n set #dx %x\n set #dtype %type\n}\n"
    "fun onClick %type %def %x %y %col %row {\n add #clicks 1\n set #cx %x\n set #ccol %col\n set #crow %row\n}\n"
    "fun onDroped %type %def %x %y %col %row {\n add #drops 1\n}\n"
    "fun onSelected %type %def %x %y %col %row {\n add #selected 1\n}\n";

}  // namespace

// The only wall-free path is straight down two cells. The figure must end exactly on the centre of
// the bottom cell with moving cleared, as a figure still marked as moving would not be at rest.
TEST_F(Match3Test, FiguresFallStraightIntoEmptyCells) {
    makeBoard({"A", ".", "."}, plainKinds(1));
    settle();
    EXPECT_EQ(letters(), (std::vector<std::string>{".", ".", "A"}));
    Figure *a = figureAt(0, 2);
    EXPECT_FLOAT_EQ(a->y, cell(0, 2).centreY);
    EXPECT_FALSE(a->moving);
}

// In the boards a dot is an empty cell, # a wall and a letter a figure of that kind. A blocked
// figure tries the lower-left cell before the lower-right one, and leaves a cell alone if
// something above will drop into it.
TEST_F(Match3Test, FallingGoesDiagonallyAroundWalls) {
    struct Case {
        const char *name;
        std::vector<std::string> start, end;
    };
    const std::vector<Case> cases = {
        // A wall below: the lower-left cell, where nothing comes down.
        {"lower left", {".A", ".#"}, {"..", "A#"}},
        // B above the lower-left cell comes down into it: A waits, B falls.
        {"blocked by what falls", {"BA", ".#"}, {".A", "B#"}},
        // The lower-left cell is a wall: the lower-right one, then straight down.
        {"lower right", {".A.", "##.", "..."}, {"...", "##.", "..A"}},
        // A fixed figure above the lower-left cell holds back what would come down.
        {"under a fixed figure", {"F.", ".A", ".#"}, {"F.", "..", "A#"}},
    };
    // Five plain kinds take A to E, which makes the fixed kind F.
    std::vector<FigureKind> kinds = plainKinds(5);
    kinds.push_back({9, Scene::kFixed, 0});
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        SetUp();
        makeBoard(test.start, kinds);
        settle();
        EXPECT_EQ(letters(), test.end);
    }
}

// Looks at the first tick itself, where the table above checks only the final boards. B is two
// rows above the disputed cell with a gap between them, so the rule has to look up the whole
// column and not just one cell.
TEST_F(Match3Test, DiagonalFallWaitsForWhatWillComeDown) {
    // The cell at the lower left of A is empty, but B above it will fall there.
    makeBoard({"B.", ".A", ".#"}, plainKinds(2));
    EXPECT_TRUE(scene->board.willReceive(0, 2));
    ticks(1);
    ASSERT_NE(figureAt(1, 1), nullptr);
    EXPECT_FALSE(figureAt(1, 1)->moving);
    settle();
    EXPECT_EQ(letters(), (std::vector<std::string>{"..", ".A", "B#"})) << "A stays: B came down into its way";
}

// A diagonal step is 40 times the square root of 2, about 56.6 pixels. At 10 times the same ratio
// it takes 4 ticks, as long as a straight step of 40 at 10, so falling figures keep in step.
TEST_F(Match3Test, DiagonalMovesAtTheSpeedTimesTheDiagonalRatio) {
    makeBoard({".A", ".#"}, plainKinds(1), "set &m3.hintTime 0\nset &m3.movingSpeed 10\n");
    ticks(1);
    // After one tick the figure already belongs to the target cell, while its move effect is still
    // carrying it there.
    ASSERT_NE(figureAt(0, 1), nullptr);
    const auto *move = dynamic_cast<Scene::EffectMove *>(figureAt(0, 1)->effects.front().get());
    ASSERT_NE(move, nullptr);
    EXPECT_FLOAT_EQ(move->speed, 10.0f * std::sqrt(2.0f));
}

// Seeds the generator after SetUp and before the board is made, so every draw of a run follows
// from the seed. The chances 3, 0 and 1 make a table of three A entries and one C.
TEST_F(Match3Test, SourcesRefillFromTheDropTableTheSameWayForTheSameSeed) {
    auto play = [this](uint32_t seed) {
        SetUp();
        KRandom::seed(seed);
        std::vector<FigureKind> kinds = {{1, 0, 3}, {2, 0, 0}, {3, 0, 1}};
        makeBoard({"***", "...", "..."}, kinds);
        settle();
        return letters();
    };
    const std::vector<std::string> first = play(5);
    EXPECT_EQ(play(5), first);
    // Requiring A or C in every cell also proves that the sources filled the whole board, since an
    // empty cell would show as a dot.
    for (const std::string &row : first)
        for (char letter : row) EXPECT_TRUE(letter == 'A' || letter == 'C') << "B has no drop chance";
}

// With all chances zero the drop table has no entries, so a source must stay empty and not draw
// from nothing.
TEST_F(Match3Test, DropChancesAllZeroDropNothing) {
    makeBoard({"***", "...", "..."}, {{1, 0, 0}, {2, 0, 0}});
    settle(50);
    EXPECT_EQ(letters(), (std::vector<std::string>{"...", "...", "..."}));
}

// At speed 40 one step covers a whole cell, so a figure that had already moved in its first tick
// would be a full cell off. It belongs to the source cell at once but is still drawn one cell
// higher.
TEST_F(Match3Test, ANewFigureEntersFromOneCellAboveItsSource) {
    makeBoard({"*", "."}, plainKinds(1), "set &m3.hintTime 0\nset &m3.movingSpeed 40\n");
    ticks(1);
    Figure *f = cell(0, 0).figure;
    ASSERT_NE(f, nullptr);
    EXPECT_FLOAT_EQ(f->y, cell(0, 0).centreY - kCell);
    EXPECT_TRUE(f->moving);
}

TEST_F(Match3Test, LandingOnAShapeRemovesIt) {
    // A falls into the gap and makes a row of three.
    makeBoard({".A.", "A.A", "BCB"}, plainKinds(3), "set &m3.hintTime 0\n", kCountingScript);
    settle();
    EXPECT_EQ(number("#starts"), 3.0f);
    EXPECT_EQ(number("#destroyed"), 3.0f);
    EXPECT_EQ(letters(), (std::vector<std::string>{"...", "...", "BCB"}));
}

// Calls removeShape directly, so the anchor is chosen by the test and not by a swap. In AAAA the
// second figure as anchor becomes a special, while the first as anchor takes three and leaves the
// fourth in place.
TEST_F(Match3Test, ShapeRemovalMakesTheSpecialFigureOfTheAnchorsColour) {
    struct Case {
        const char *name;
        std::vector<std::string> rows;
        int column, row;  // the anchor
        int specials;     // special figures left
        int removed;
    };
    // Kinds: A B C D plain, E the special A.
    const std::vector<Case> cases = {
        {"line of four anchored second", {"AAAA", "BCDB"}, 1, 0, 1, 3},
        {"line of four anchored first", {"AAAA", "BCDB"}, 0, 0, 0, 3},
        {"the seven of shape 0", {"CABD", "DACB", "BAAA", "CADB", "DABC"}, 1, 2, 1, 6},
    };
    std::vector<FigureKind> kinds = plainKinds(4);
    kinds.push_back({1, Scene::kSpecial, 0});
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        SetUp();
        makeBoard(test.rows, kinds, "set &m3.hintTime 0\n", kCountingScript);
        scene->removeShape(*figureAt(test.column, test.row));
        settle();
        int specials = 0;
        // The type is a set of flags, so the special bit is masked out and not compared whole.
        for (Cell &c : scene->board.cells)
            if (c.occupied && c.figure && (c.figure->type & Scene::kSpecial)) specials++;
        EXPECT_EQ(specials, test.specials);
        // The anchor raises onDestroyed as well, although a special takes its place: the seven of
        // shape 0 counts 6 removed and 1 replaced.
        EXPECT_EQ(number("#destroyed"), float(test.removed + test.specials));
    }
}

// Rows 0 and 2 each hold a line of four anchored at its second figure, so both calls make a
// special at nearly the same time.
TEST_F(Match3Test, MakingASpecialFigureShakesTheBoardOnce) {
    std::vector<FigureKind> kinds = plainKinds(4);
    kinds.push_back({1, Scene::kSpecial, 0});
    kinds.push_back({2, Scene::kSpecial, 0});
    makeBoard({"AAAA", "BCDC", "BBBB"}, kinds);
    scene->removeShape(*figureAt(1, 0));
    scene->removeShape(*figureAt(1, 2));
    int longest = 0;
    // Steps the scene and its board effects by hand so that the running shake can be read after
    // each step. The largest limit seen is 75 only if a shake ran and none was longer.
    for (int i = 0; i < 300; i++) {
        scene->update();
        scene->stepBoardEffects();
        if (scene->runningShake) longest = std::max(longest, scene->runningShake->limit);
    }
    EXPECT_EQ(longest, 75) << "two specials made within 25 ticks give one shake of 75 steps";
    // Shaking moves the table's frame, so it must be back at its starting x when the shake is
    // over.
    EXPECT_FLOAT_EQ(scene->frame.element->cells().x().numberOr0(), kTableX);
}

TEST_F(Match3Test, HintPrefersTheLargestShape) {
    // Moving the A at (2,1) up makes a row of five; the B at (4,3) left makes three.
    makeBoard({"AABAA", "CDAEC", "DECDB", "ECDBE", "CBBDC"}, plainKinds(5));
    // Repeats the search because a choice that varied between calls could hit the right figure
    // once by luck.
    for (int i = 0; i < 5; i++) {
        Figure *hint = scene->hintSearch();
        ASSERT_NE(hint, nullptr);
        EXPECT_EQ(hint, figureAt(2, 1));
    }
}

// Each letter occurs once in every row and column, and no swap lines up three. The search then
// returns null and, as a side effect, resets the board, raising onResetFigures once for each of
// the 9 figures.
TEST_F(Match3Test, NoMoveLeftReshufflesTheBoard) {
    makeBoard({"ABC", "BCA", "CAB"}, plainKinds(3), "set &m3.hintTime 0\n", kCountingScript);
    EXPECT_EQ(scene->hintSearch(), nullptr);
    EXPECT_EQ(number("#resets"), 9.0f);
    for (Cell &c : scene->board.cells) {
        ASSERT_TRUE(c.occupied);
        EXPECT_EQ(c.figure->type, 0u);
        ASSERT_FALSE(c.figure->effects.empty());
        EXPECT_EQ(c.figure->effects.front()->kind, Scene::Effect::kImplode);
    }
    // There are no source cells here, so once the figures have imploded nothing refills the board
    // and it ends empty.
    settle(300);
    EXPECT_EQ(letters(), (std::vector<std::string>{"...", "...", "..."}));
}

// The same dead board with one gap: the search still finds nothing, but a board that is not full
// is left alone.
TEST_F(Match3Test, AnEmptyCellKeepsTheBoardFromReshuffling) {
    makeBoard({"AB.", "BCA", "CAB"}, plainKinds(3), "set &m3.hintTime 0\n", kCountingScript);
    EXPECT_EQ(scene->hintSearch(), nullptr);
    EXPECT_EQ(number("#resets"), 0.0f);
}

// This board reshuffles as soon as hintSearch runs, so no reset in 1200 ticks shows that a hint
// time of 0 keeps the search from running at all.
TEST_F(Match3Test, HintTimeZeroNeverHintsNorReshuffles) {
    makeBoard({"ABC", "BCA", "CAB"}, plainKinds(3), "set &m3.hintTime 0\n", kCountingScript);
    ticks(1200);
    EXPECT_EQ(number("#resets"), 0.0f);
}

TEST_F(Match3Test, TheHintShakesItsFigureWhenTheHintTimeComes) {
    makeBoard({"AABC", "CDAB", "DBCD"}, plainKinds(4), "set &m3.hintTime 30\n");
    ticks(5);
    bool shook = false;
    // Stops at the first step that shows the shake, because the effect may be over by a later one.
    // The figure and its effect list are tested before front() is read.
    for (int i = 0; i < 40 && !shook; i++) {
        scene->update();
        Figure *f = figureAt(2, 1);
        shook = f && !f->effects.empty() && f->effects.front()->kind == Scene::Effect::kShake;
    }
    EXPECT_TRUE(shook);
}

// D is the bomb at (0,0). Of its neighbours, the A to the right and the C on the diagonal start to
// be destroyed, while the blast-proof E below stays. The B at (2,0) is two cells away and out of
// reach.
TEST_F(Match3Test, BombDestroysItsNeighboursButNotTheBlastProof) {
    std::vector<FigureKind> kinds = plainKinds(3);
    kinds.push_back({7, Scene::kBomb, 0});
    kinds.push_back({8, Scene::kBlastProof, 0});
    makeBoard({"DAB", "ECA", "BCB"}, kinds, "set &m3.hintTime 0\n", kCountingScript);
    scene->destroyFigure(*figureAt(0, 0), 0);
    // The blast reaches the neighbours over the following ticks, not inside destroyFigure.
    ticks(3);
    EXPECT_EQ(number("#starts"), 3.0f) << "the bomb and the two of its three neighbours that are not blast-proof";
    EXPECT_FALSE(figureAt(0, 1)->destroying);
    EXPECT_FALSE(figureAt(2, 0)->destroying);
}

// The beams leave D at (2,1) in four directions. The counts are read without a tick, since the
// thunderbolt starts destroying its targets inside destroyFigure. The B at (0,1) lies behind the
// wall and must be spared.
TEST_F(Match3Test, ThunderboltStopsAtWalls) {
    std::vector<FigureKind> kinds = plainKinds(3);
    kinds.push_back({7, Scene::kThunderbolt, 0});
    kinds.push_back({9, 0, 0});
    makeBoard({"ABCA", "B#DC", "CABC"}, kinds, "set &m3.hintTime 0\nset &m3.effectThunderbolt 4\n", kCountingScript);
    scene->destroyFigure(*figureAt(2, 1), 0);
    EXPECT_EQ(number("#starts"), 4.0f)
        << "the thunderbolt and one figure up, right and down; the wall stops the left beam";
    EXPECT_TRUE(figureAt(2, 0)->destroying);
    EXPECT_FALSE(figureAt(0, 1)->destroying);
    // Exactly one board effect must exist before front() is taken and cast to the thunderbolt's
    // type. The beam that is not drawn, index 3, is the left one stopped by the wall.
    ASSERT_EQ(scene->boardEffects.size(), 1u);
    auto *effect = static_cast<Scene::EffectThunderbolt *>(scene->boardEffects.front().get());
    EXPECT_TRUE(effect->drawn[0]);
    EXPECT_TRUE(effect->drawn[1]);
    EXPECT_TRUE(effect->drawn[2]);
    EXPECT_FALSE(effect->drawn[3]);
    EXPECT_FLOAT_EQ(effect->lengthRatio[1], 1.0f);
}
