import java.io.File;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.StandardCopyOption;

import quelby.idcard.android.IDCardAPI;

/**
 * Drives libidcard.so through its Java class: start-up, requests, image loading and shutdown.
 * Arguments: the engine directory, the sample image, a scratch folder, and "1" when start-up is expected to
 * succeed (the light classifier is part of the build).
 */
public class IDCardAPITest {
    private static int failures = 0;

    private static void check(boolean ok, String what) {
        if (!ok) {
            System.err.println("FAILED: " + what);
            failures++;
        }
    }

    private static void expect(int expected, int actual, String what) {
        check(expected == actual, what + ": expected " + expected + ", got " + actual);
    }

    public static void main(String[] args) throws Exception {
        String engineDir = args[0];
        Path sample = Path.of(args[1]);
        Path scratch = Path.of(args[2]);
        boolean startsUp = args.length > 3 && args[3].equals("1");
        IDCardAPI api = new IDCardAPI();

        check("DIVIDE DIZ 6.7.5.5".equals(api.GetVersionInfo()), "version text");
        // Before start-up every loader answers "not initialised".
        expect(1, api.LoadImageToMemory(sample.toString(), 1), "load before start-up");
        expect(-1, api.LoadBufferImageEx(new byte[6], 2, 2, 8, 0), "frame before start-up");
        expect(3, api.InitIDCard("user", 6, engineDir, null, null), "engine type 6");
        expect(3, api.InitIDCard(null, 5, null, null, null), "engine type 5, null strings");

        // The engine directory is reached under a name with characters beyond the basic plane.
        Path wideDir = scratch.resolve("engine-\uD83D\uDE00-\u8EAB\u4EFD");
        Files.createDirectories(wideDir);
        for (File f : new File(engineDir).listFiles()) {
            if (f.isFile())
                Files.copy(f.toPath(), wideDir.resolve(f.getName()), StandardCopyOption.REPLACE_EXISTING);
        }
        Path wideImage = wideDir.resolve("\uD83D\uDCF7-card.jpg");
        Files.copy(sample, wideImage, StandardCopyOption.REPLACE_EXISTING);

        int code = api.InitIDCard("user", 1, wideDir.toString(), null, null);
        expect(startsUp ? 0 : 3, code, "start-up with engine type 1");
        if (code == 0) {
            expect(0, api.SetIDCardID(2, new int[] {0}), "request 2");
            expect(0, api.AddIDCardID(2, null), "request 2 again, null sub ids");
            expect(-1, api.SetIDCardID(987654, new int[] {1}), "request without template");
            expect(-1, api.GetSubId(), "sub id before classification");
            expect(0, api.LoadImageToMemory(wideImage.toString(), 1), "image under a wide path");
            expect(3, api.LoadImageToMemory(wideDir.resolve("\uD83D\uDE00.jpg").toString(), 1), "missing image");
            expect(3, api.LoadImageToMemory(null, 1), "null path");
            expect(3, api.LoadImageToMemory("", 1), "empty path");
            byte[] frame = new byte[64 * 48 * 3 / 2];
            expect(0, api.LoadBufferImageEx(frame, 64, 48, 8, 0), "NV21 frame");
            expect(-3, api.LoadBufferImageEx(new byte[64 * 48], 64, 48, 8, 0), "frame without chroma");
            expect(-3, api.LoadBufferImageEx(null, 64, 48, 8, 0), "null frame");
            expect(-2, api.LoadBufferImageEx(frame, 64, 0, 8, 0), "frame of height 0");
            expect(0, api.LoadBufferImageEx(new byte[30 * 20 * 3], 30, 20, 24, 1), "raw rows");
            expect(-3, api.LoadBufferImageEx(new byte[30 * 20 * 3 - 1], 30, 20, 24, 1), "short raw rows");
            expect(-3, api.LoadBufferImageEx(frame, 100000, 100000, 8, 0), "frame far larger than its array");
            expect(0, api.SetRotateType(7), "rotate type");
        }
        api.FreeIDCard();
        expect(1, api.LoadImageToMemory(wideImage.toString(), 1), "load after shutdown");
        if (failures > 0) {
            System.err.println(failures + " check(s) failed");
            System.exit(1);
        }
        System.out.println("IDCardAPI: all checks passed");
    }
}
