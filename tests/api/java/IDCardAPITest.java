import java.io.File;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.StandardCopyOption;

import quelby.idcard.android.IDCardAPI;

/**
 * Drives libidcard.so through its Java class: start-up, requests, image loading and shutdown, with the codes of
 * each call. Arguments: the engine directory (also the working directory), the sample image, a scratch folder and
 * a specimen identity card front (PNG, its identity number in the same name with ".txt" added).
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

    // An NV21 frame: a dark scene of blotches, with the card's grey front (null: none) at (x, y).
    private static byte[] previewFrame(int w, int h, int x, int y, java.awt.image.Raster card) {
        byte[] frame = new byte[w * h * 3 / 2];
        java.util.Arrays.fill(frame, (byte) 128);
        for (int r = 0; r < h; r++)
            for (int c = 0; c < w; c++) {
                long hash = (((long) (r / 16) * 73856093L) ^ ((long) (c / 16) * 19349663L)) & 0xffffffffL;
                int v = 30 + (int) (hash % 40);
                int u = c - x, q = r - y;
                if (card != null && u >= 0 && u < card.getWidth() && q >= 0 && q < card.getHeight())
                    v = card.getSample(u, q, 0);
                frame[r * w + c] = (byte) v;
            }
        return frame;
    }

    public static void main(String[] args) throws Exception {
        String engineDir = args[0];
        Path sample = Path.of(args[1]);
        Path scratch = Path.of(args[2]);
        Path cardFront = Path.of(args[3]);
        IDCardAPI api = new IDCardAPI();

        check("DIVIDE DIZ 6.7.5.5".equals(api.GetVersionInfo()), "version text");
        // Before start-up every loader answers "not initialised".
        expect(1, api.LoadImageToMemory(sample.toString(), 1), "load before start-up");
        expect(-1, api.LoadBufferImageEx(new byte[6], 2, 2, 8, 0), "frame before start-up");
        expect(-1, api.LoadBufferImageAndroid(new byte[6], 2, 2, 8), "cut frame before start-up");
        expect(-1, api.DetectLightspot(), "glare check before start-up");

        // Engine types: the light-classifier types and the classifier library's types 3 and 4 start up; 5 and 6
        // and all others have no classifier.
        int[] types = {1, 2, 7, 8, 3, 4, 5, 6, 0, -1};
        int[] codes = {0, 0, 0, 0, 0, 0, 3, 3, 3, 3};
        for (int i = 0; i < types.length; i++)
            expect(codes[i], api.InitIDCard("user", types[i], engineDir, null, null), "engine type " + types[i]);
        // Null and empty strings: the working directory, which is the engine directory here.
        expect(0, api.InitIDCard(null, 1, null, null, null), "null engine directory");
        expect(0, api.InitIDCard("", 2, "", null, null), "empty engine directory");
        expect(3, api.InitIDCard("user", 1, scratch.toString(), null, null), "directory without engine files");

        // The engine directory and the image are reached under names with characters beyond the basic plane.
        Path wideDir = scratch.resolve("engine-\uD83D\uDE00-\u8EAB\u4EFD");
        Files.createDirectories(wideDir);
        for (File f : new File(engineDir).listFiles()) {
            if (f.isFile())
                Files.copy(f.toPath(), wideDir.resolve(f.getName()), StandardCopyOption.REPLACE_EXISTING);
        }
        Path wideImage = wideDir.resolve("\uD83D\uDCF7-card.jpg");
        Files.copy(sample, wideImage, StandardCopyOption.REPLACE_EXISTING);

        expect(0, api.InitIDCard("\uD83D\uDE00", 1, wideDir.toString(), null, null), "start-up under a wide path");
        // Requests, with sub ids; templates are read on demand.
        expect(0, api.SetIDCardID(13, new int[] {0}), "request the passport");
        expect(0, api.AddIDCardID(1034, new int[] {1, 2}), "add the MRZ template with two sub ids");
        expect(0, api.AddIDCardID(13, null), "passport again, null sub ids");
        expect(-1, api.SetIDCardID(987654, new int[] {1}), "request without template");
        expect(0, api.SetIDCardID(13, new int[0]), "request without sub ids");
        expect(-1, api.GetSubId(), "sub id before classification");
        expect(-1, api.RecogIDNumber(), "number line without an image");

        // Images: a file, then frames and rows, each load replacing the one before.
        expect(0, api.LoadImageToMemory(wideImage.toString(), 1), "image under a wide path");
        expect(0, api.LoadImageToMemory(wideImage.toString(), 2), "image for infrared light");
        expect(3, api.LoadImageToMemory(wideDir.resolve("\uD83D\uDE00.jpg").toString(), 1), "missing image");
        expect(3, api.LoadImageToMemory(wideDir.resolve("IDCARDS.xml").toString(), 1), "not an image");
        expect(3, api.LoadImageToMemory(null, 1), "null path");
        expect(3, api.LoadImageToMemory("", 1), "empty path");
        expect(3, api.LoadImageToMemory(wideDir.resolve("x".repeat(3000) + ".jpg").toString(), 1), "long path");
        byte[] frame = new byte[64 * 48 * 3 / 2];
        expect(0, api.LoadBufferImageEx(frame, 64, 48, 8, 0), "NV21 frame");
        expect(0, api.LoadBufferImageEx(frame, 64, 48, 24, 0), "NV21 frame for colour");
        expect(-3, api.LoadBufferImageEx(new byte[64 * 48], 64, 48, 8, 0), "frame without chroma");
        expect(-3, api.LoadBufferImageEx(new byte[63 * 47 * 3 / 2], 63, 47, 8, 0), "odd frame one pair short");
        expect(-3, api.LoadBufferImageEx(null, 64, 48, 8, 0), "null frame");
        expect(-3, api.LoadBufferImageEx(new byte[0], 64, 48, 8, 0), "empty frame");
        expect(-2, api.LoadBufferImageEx(frame, 64, 0, 8, 0), "frame of height 0");
        expect(-2, api.LoadBufferImageEx(frame, -64, 48, 8, 1), "rows of negative width");
        expect(0, api.LoadBufferImageEx(new byte[30 * 20 * 3], 30, 20, 24, 1), "raw rows");
        expect(-3, api.LoadBufferImageEx(new byte[30 * 20 * 3 - 1], 30, 20, 24, 1), "short raw rows");
        expect(-3, api.LoadBufferImageEx(new byte[30 * 20 * 3], 30, 20, 13, 1), "rows of no bit depth");
        expect(-3, api.LoadBufferImageEx(frame, 100000, 100000, 8, 0), "frame far larger than its array");
        expect(-3, api.LoadBufferImageEx(frame, 1 << 30, 1 << 30, 8, 0), "frame size beyond 32 bits");
        expect(-3, api.LoadBufferImageEx(frame, 1 << 30, 1 << 30, 24, 1), "rows far larger than their array");
        for (int rotate : new int[] {1, 2, 3, 7, -1}) {
            expect(0, api.SetRotateType(rotate), "rotate type " + rotate);
            expect(0, api.LoadBufferImageEx(new byte[30 * 20], 30, 20, 8, 1), "rows turned by " + rotate);
        }
        expect(0, api.SetRotateType(0), "rotate type 0");
        // No side line has been confirmed, so there is no region to cut.
        expect(-2, api.LoadBufferImageAndroid(frame, 64, 48, 24), "cut without a confirmed region");
        expect(-2, api.LoadBufferImageAndroid(null, 64, 48, 24), "cut of a null frame");
        expect(0, api.SetLanguage(1), "language");
        // Text boxes: a null record answers 1 without a call; an unreadable file gives the record back unchanged.
        int[] box = {10, 20, 200, 20};
        expect(1, api.GetRectPos("/nowhere.jpg", null, 0, "/tmp/never-written.jpg"), "box without a record");
        expect(1, api.GetRectPosVehicleNum("/nowhere.jpg", box, 0, "/tmp/never-written.jpg"), "box of no file");
        check(box[0] == 10 && box[1] == 20 && box[2] == 200 && box[3] == 20, "box record unchanged");

        // Results before any recognition: no field, so null texts and the getters' codes; no portrait.
        check(api.GetRecogResult(0) == null, "no field text before recognition");
        check(api.GetFieldName(0) == null, "no field name before recognition");
        expect(0, api.GetFieldConf(0), "no confidence before recognition");
        expect(0, api.GetResultType(0), "no attribute before recognition");
        expect(-2, api.GetRecogFieldPos(0, null), "field position into a null array");
        expect(3, api.GetRecogFieldPos(0, new int[4]), "field position before recognition");
        expect(2, api.SaveHeadImage(scratch.resolve("head.jpg").toString()), "portrait before recognition");
        expect(0, api.LoadImageToMemory(wideImage.toString(), 1), "image to save");
        expect(-101, api.RecogIDCardEX(0, 0), "recognition of main id 0");
        expect(1, api.RecogMRZ(null, 1), "MRZ with a null rectangle");
        expect(1, api.RecogMRZ(new int[3], 1), "MRZ with a short rectangle");
        Path saved = wideDir.resolve("\u4EFD-saved.jpg");
        expect(0, api.SaveImage(saved.toString()), "save the loaded image under a wide path");
        check(Files.size(saved) > 1000, "saved image written");

        // Glare: a grey camera frame, then the same frame with a 25 x 20 white patch inside the region of interest.
        byte[] nv21 = new byte[640 * 480 * 3 / 2];
        java.util.Arrays.fill(nv21, 0, 640 * 480, (byte) 100);
        java.util.Arrays.fill(nv21, 640 * 480, nv21.length, (byte) 128);
        expect(0, api.SetROI(100, 50, 500, 450), "region of interest");
        api.LoadBufferImageEx(nv21, 640, 480, 24, 0);
        expect(-2, api.DetectLightspot(), "grey frame has no glare");
        for (int y = 200; y < 220; y++)
            java.util.Arrays.fill(nv21, y * 640 + 250, y * 640 + 275, (byte) 255);
        api.LoadBufferImageEx(nv21, 640, 480, 24, 0);
        expect(0, api.DetectLightspot(), "white patch is glare");
        // The bar-code strip of the last picture is saved; a folder that does not exist saves nothing.
        expect(0, api.LoadBufferImageEx(new byte[300 * 200 * 3], 300, 200, 24, 1), "card rows");
        expect(-2, api.DetectLightspot(), "dark rows have no glare");
        expect(0, api.GetImageSourceType(1, 0), "no source test asked");
        expect(0, api.SaveThaiIDBarCodeImage(scratch.resolve("barcode.jpg").toString()), "bar-code strip saved");
        check(Files.size(scratch.resolve("barcode.jpg")) > 0, "bar-code strip written");
        expect(1, api.SaveThaiIDBarCodeImage(scratch.resolve("no-such-folder/barcode.jpg").toString()),
               "bar-code strip into a missing folder");
        // Thai landmarks: a null or short array answers 1 and is not written; whole arrays get all six entries.
        int[] xs = new int[6], ys = new int[5];
        java.util.Arrays.fill(xs, 7);
        java.util.Arrays.fill(ys, 7);
        expect(1, api.GetThaiFeaturePos(null, xs), "landmarks into a null array");
        expect(1, api.GetThaiFeaturePos(xs, ys), "landmarks into a short array");
        check(xs[0] == 7 && xs[5] == 7 && ys[4] == 7, "short landmark arrays unchanged");
        ys = new int[6];
        java.util.Arrays.fill(ys, 7);
        int thai = api.GetThaiFeaturePos(xs, ys);
        check(thai == 0 || thai == 1, "landmark search answers");
        boolean written = true;
        for (int i = 0; i < 6; i++)
            written &= xs[i] != 7 && ys[i] != 7;
        check(written, "all six landmark entries written");

        // Image operations: an unknown operation is not supported; the crop and turn steps run over the rows.
        expect(0, api.ProcessImage(7), "unknown image operation");
        expect(0, api.AutoCropImage(4), "crop type not supported");
        expect(1, api.AutoCropImage(2), "crop step ran");
        expect(1, api.AutoRotateImage(3), "turn step ran");
        api.SetParameter(1, 987654);
        api.SetProcessType(7, 1);
        expect(-2, api.AutoProcessImage(), "auto-processing of a type without a template");
        expect(0, api.SetIDCardRejectType(2, 1), "rejection switched on");

        // Camera preview loop: three empty frames, three with a specimen card front moving in, then the card still;
        // the presence signal fires on the fifth frame with the card, whose corners the real-time search tracks,
        // and that frame is read.
        final int fw = 1920, fh = 1080, cx = 320, cy = 140;
        java.awt.image.Raster front = javax.imageio.ImageIO.read(cardFront.toFile()).getRaster();
        String number = Files.readString(Path.of(cardFront + ".txt")).trim();
        expect(1280, front.getWidth(), "card front width");
        expect(808, front.getHeight(), "card front height");
        int[] any = {0};
        expect(0, api.SetIDCardID(2, any), "identity card requested");
        api.SetParameter(1, 2);
        api.SetVideoStreamCropTypeEx(1);
        api.SetPixClearEx(80);
        expect(0, api.SetROI(0, 0, fw, fh), "region of interest");
        int fired = -1;
        byte[] chosen = null;
        for (int i = 0; i < 14 && fired < 0; i++) {
            boolean still = i >= 6;
            byte[] preview = previewFrame(fw, fh, still ? cx : cx - 90 + 30 * (i - 3), still ? cy : cy + 24 - 8 * (i - 3), i >= 3 ? front : null);
            expect(0, api.LoadBufferImageEx(preview, fw, fh, 24, 0), "preview frame " + i);
            int s = api.GetAcquireSignalType(preview, fw, fh);
            int[] ones = {0, 0, 0, 0};
            api.ConfirmSideLine(preview, fw, fh, ones);
            check(ones[0] == 1 && ones[3] == 1, "side-line record set to 1");
            int search = api.ConfirmSideLineEx(0);
            check(search != -1 && search != -2 && search != -3, "corner search ran: " + search);
            int[] c = new int[8];
            int tracked = api.GetRealTimeFourConersEx(c);
            if (i >= 7)
                check(tracked == 1 && Math.abs(c[0] - cx) < 33 && Math.abs(c[1] - cy) < 33
                        && Math.abs(c[6] - (cx + 1279)) < 33 && Math.abs(c[7] - (cy + 807)) < 33,
                        "tracked corners of the still card");
            int sharp = api.CheckPicIsClear(preview, fw, fh);
            check(sharp == 0 || sharp == 1, "clarity answer");
            int glare = api.DetectLightspot();
            check(glare == 0 || glare == -2, "glare answer " + glare);
            if (s == 1) {
                fired = i;
                chosen = preview;
            }
        }
        expect(7, fired, "presence signal on the fifth frame with the card");
        if (chosen != null) {
            expect(2, api.RecogNV21ImageEx(chosen, fw, fh, cx, cx + 1280, cy, cy + 808, 0, 2, 0),
                    "chosen frame recognised as a front");
            check(number.equals(api.GetRecogResult(5)), "identity number read: " + api.GetRecogResult(5));
        }
        // Short arrays are refused before anything is read or written.
        byte[] shortFrame = new byte[100];
        expect(0, api.GetAcquireSignalType(shortFrame, 64, 48), "short frame");
        expect(0, api.RecogNV21ImageEx(shortFrame, 64, 48, 0, 10, 0, 10, 0, 2, 0), "short frame recognition");
        expect(0, api.CheckPicIsClear(shortFrame, 64, 48), "short frame clarity");
        int[] three = {7, 7, 7};
        expect(1, api.ConfirmSideLine(shortFrame, 64, 48, three), "short side-line record");
        check(three[0] == 7, "short side-line record untouched");
        expect(1, api.GetAcquireMRZSignal(shortFrame, 64, 48, null), "null zone record");
        expect(1, api.GetFourSideLines(null), "null side lines");
        expect(1, api.GetRealTimeFourConersEx(new int[7]), "short corner record");
        int[] lines = new int[16];
        int sideLines = api.GetFourSideLines(lines);
        check(sideLines == 0 || sideLines == -2, "side lines answer " + sideLines);
        expect(0, api.SpecialAutoCropImageExt(1), "scanner crop of an unknown kind");
        expect(0, api.IsDetectRegionValid(1), "region validity switched");
        expect(0, api.IsDetect180Rotate(0), "half-turn test switched");
        expect(0, api.SetConfirmSideMethod(4), "side-line method");
        expect(0, api.SetDetectIDCardType(2), "card type");
        expect(0, api.CropBySideLine(), "crop to the confirmed region");

        api.FreeIDCard();
        expect(1, api.LoadImageToMemory(wideImage.toString(), 1), "load after shutdown");
        expect(-1, api.LoadBufferImageEx(frame, 64, 48, 8, 0), "frame after shutdown");
        check("DIVIDE DIZ 6.7.5.5".equals(api.GetVersionInfo()), "version text after shutdown");
        expect(-1, api.AutoProcessImage(), "auto-processing after shutdown");
        if (failures > 0) {
            System.err.println(failures + " check(s) failed");
            System.exit(1);
        }
        System.out.println("IDCardAPI: all checks passed");
    }
}
