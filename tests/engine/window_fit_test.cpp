// The start-up window's size for a monitor: portrait 9:16, as sharp as the
// monitor's content scale asks, and whole inside its work area; and a
// browser's canvas, drawn at a capped pixel ratio.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/engine.h"

namespace {

TEST(WindowFit, PortraitWindowSizedForTheMonitor) {
    struct Case {
        const char* monitor;
        int work_w, work_h;
        float scale;
        int width, height;
    } cases[] = {
        // Room for 540 x 960 at scale 1: the portrait window as it always was.
        {"1280x1024 at 1", 1280, 1024, 1.0f, 540, 960},
        {"portrait 1080x1920 at 1", 1080, 1920, 1.0f, 540, 960},
        // Too short for it: as tall as the work area less the title bar's margin.
        {"1366x768 at 1", 1366, 768, 1.0f, 405, 720},
        {"1920x1080 at 1.25 (1200 tall would be cut)", 1920, 1080, 1.25f, 576, 1024},
        {"1920x1032 (a panel) at 1", 1920, 1032, 1.0f, 540, 960},
        {"tiny 800x600 at 1", 800, 600, 1.0f, 306, 544},
        // High density: twice the pixels, as sharp as the desktop's text.
        {"3840x2160 at 2", 3840, 2160, 2.0f, 1080, 1920},
        {"2560x1440 at 1.5", 2560, 1440, 1.5f, 765, 1360},
        // A narrow portrait monitor bounds the width instead.
        {"portrait 480x1920 at 2", 480, 1920, 2.0f, 477, 848},
        // Unknown work area or scale: the sharp size, at scale 1 when unknown.
        {"unknown work area at 1.5", 0, 0, 1.5f, 810, 1440},
        {"unknown scale", 1366, 768, 0.0f, 405, 720},
        {"scale not a number", 1280, 1024, NAN, 540, 960},
        // An absurd work area still gets a usable window.
        {"100x100", 100, 100, 1.0f, 135, 240},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.monitor);
        const WindowFit fit = window_fit(c.work_w, c.work_h, c.scale);
        EXPECT_EQ(fit.width, c.width);
        EXPECT_EQ(fit.height, c.height);
        EXPECT_EQ(fit.width * WINDOW_HEIGHT, fit.height * WINDOW_WIDTH);  // exactly 9:16
        // The logical size stays 540 x 960 at the window's scale.
        EXPECT_FLOAT_EQ(fit.width / fit.logical_scale, float(WINDOW_WIDTH));
        EXPECT_FLOAT_EQ(fit.height / fit.logical_scale, float(WINDOW_HEIGHT));
        if (c.work_h >= 2 * WINDOW_FIT_MIN_HEIGHT) {
            EXPECT_LE(fit.height + WINDOW_FIT_MARGIN, c.work_h);
            EXPECT_LE(fit.width, c.work_w);
        }
    }
}

TEST(CanvasFit, DrawingBufferAtACappedPixelRatioLogicalSizeAndTapsKept) {
    struct Case {
        const char* page;
        double css_w, css_h, ratio;
        bool software;
        int pixel_w, pixel_h;
    } cases[] = {
        // A phone at 3 device pixels per CSS pixel: drawn at 2, or at 1 in software.
        {"phone at 3", 390, 844, 3.0, false, 780, 1688},
        {"phone at 3, software", 390, 844, 3.0, true, 390, 844},
        // Ratios under the cap are kept.
        {"phone at 1.5", 390, 844, 1.5, false, 585, 1266},
        {"phone at 1.5, software", 390, 844, 1.5, true, 390, 844},
        {"page zoomed out to 0.75", 400, 800, 0.75, false, 300, 600},
        {"page zoomed out to 0.75, software", 400, 800, 0.75, true, 300, 600},
        // Landscape: the page's own size in logical units, at the capped ratio.
        {"landscape at 1", 1280, 720, 1.0, false, 1280, 720},
        {"landscape at 3", 1280, 720, 3.0, false, 2560, 1440},
        {"landscape at 3, software", 1280, 720, 3.0, true, 1280, 720},
        // Unknown ratio counts as 1; an empty canvas still has a pixel.
        {"ratio not a number", 390, 844, NAN, false, 390, 844},
        {"ratio 0", 390, 844, 0.0, false, 390, 844},
        {"ratio infinite", 390, 844, INFINITY, false, 390, 844},
        {"no size yet", 0, 0, 3.0, false, 1, 1},
        {"size not a number", NAN, NAN, 2.0, false, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        const CanvasFit fit = canvas_fit(c.css_w, c.css_h, c.ratio, c.software);
        EXPECT_EQ(fit.pixel_w, c.pixel_w);
        EXPECT_EQ(fit.pixel_h, c.pixel_h);
        if (c.pixel_w <= 1) continue;
        EXPECT_LE(fit.pixel_ratio,
                  c.software ? CANVAS_PIXEL_RATIO_MAX_SOFTWARE : CANVAS_PIXEL_RATIO_MAX);
        // Portrait is laid out 540 wide, landscape at the page's CSS size.
        const float logical_w = float(fit.pixel_w) / fit.content_scale;
        const float logical_h = float(fit.pixel_h) / fit.content_scale;
        if (c.css_h >= c.css_w) {
            EXPECT_FLOAT_EQ(logical_w, float(WINDOW_WIDTH));
        } else {
            EXPECT_NEAR(logical_w, c.css_w, 0.01);
            EXPECT_NEAR(logical_h, c.css_h, 0.01);
        }
        // A finger at the canvas's far corner lands on the far corner of the
        // logical screen, whatever the ratio drawn at.
        EXPECT_NEAR(c.css_w * fit.pointer_scale, logical_w, 0.01);
        EXPECT_NEAR(c.css_h * fit.pointer_scale, logical_h, 0.5);
    }
}

}  // namespace
