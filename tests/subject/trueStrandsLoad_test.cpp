// The true strands of a synthetic subject load into the model through "Load Strands 3D": the
// subject's own writer and the model's reader agree on the strand file.
#include <gtest/gtest.h>

#include <cmath>

#include "consoleCapture.h"
#include "hairModel.h"
#include "scratchFolder.h"
#include "scriptedDialogs.h"
#include "subjectProject.h"

TEST(TrueStrandsLoad, TheSubjectsStrandsLoadIntoTheModelAsWritten) {
    testsupport::scratchFolder dir;
    subjectOptions o;
    o.folder = dir.path();
    o.dataFolder = DATA_DIR;
    o.hair.style = hairStyle::shoulderLengthParted;
    // 400 strands with seed 21 keep this load quick.
    o.hair.strands = 400;
    o.hair.seed = 21;
    subject s;
    std::string error;
    ASSERT_TRUE(buildSubject(o, s, error)) << error;
    ASSERT_TRUE(writeSubjectProject(o, s, error)) << error;

    hairModel model;
    {
        testsupport::consoleCapture quiet;
        // The model's GUI is set up, with its console output captured, before any strands are
        // loaded.
        model.setupGui(1430, 100);
    }
    // The position starts at zero, so the value read from the strand file is what the check below
    // sees.
    model.modelPosition = ofVec3f(0, 0, 0);
    testsupport::scriptedDialogs dialogs;
    dialogs.provider->push(dir.file("truth/strands.txt"));
    testsupport::consoleCapture out;
    model.loadStrands();
    // rfind from position 0 only matches at the start, so the console output must begin with this
    // text. It includes the position that the file sets.
    EXPECT_EQ(out.text().rfind("Open file Successful\nModel Position = 2, 70, -61\nbool Strand = 0\nvertex at 10 = ", 0), 0u)
        << out.text();
    EXPECT_EQ(model.modelPosition.get(), ofVec3f(2, 70, -61));
    ASSERT_EQ(model.strands.size(), s.hair.strands.size());
    std::size_t points = 0;
    for (std::size_t i = 0; i < s.hair.strands.size(); ++i) {
        ASSERT_EQ(model.strands[i].size(), s.hair.strands[i].size()) << i;
        for (std::size_t k = 0; k < s.hair.strands[i].size(); ++k, ++points) {
            const ofVec3f& p = model.strands[i][k];
            // Each coordinate must survive the write and the read to within 5e-5.
            ASSERT_NEAR(p.x, s.hair.strands[i][k].x, 5e-5f);
            ASSERT_NEAR(p.y, s.hair.strands[i][k].y, 5e-5f);
            ASSERT_NEAR(p.z, s.hair.strands[i][k].z, 5e-5f);
        }
    }
    // The total number of points must exceed the number of strands, so at least one strand carries
    // more than its root.
    EXPECT_GT(points, s.hair.strands.size());
}
