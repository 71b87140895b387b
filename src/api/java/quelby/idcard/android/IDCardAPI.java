package quelby.idcard.android;

/** The Java face of libidcard.so: every method is a native of the library. */
public class IDCardAPI {
    static {
        System.loadLibrary("idcard");
    }

    public native int InitIDCard(String userText, int engineType, String engineDir, Object context, Object extra);

    public native void FreeIDCard();

    public native String GetVersionInfo();

    public native int SetLanguage(int language);

    public native int SetIDCardID(int mainId, int[] subIds);

    public native int AddIDCardID(int mainId, int[] subIds);

    public native int GetSubId();

    public native int LoadImageToMemory(String path, int lightType);

    public native int LoadBufferImageAndroid(byte[] data, int width, int height, int bitCount);

    public native int LoadBufferImageEx(byte[] data, int width, int height, int format, int kind);

    public native int SetRotateType(int rotateType);

    public native String GetRecogResult(int index);

    public native String GetFieldName(int index);

    public native int GetFieldConf(int index);

    public native int GetResultType(int index);

    public native int GetRecogFieldPos(int index, int[] rect);

    public native int SaveImage(String path);

    public native int SaveHeadImage(String path);

    public native int RecogIDCard();

    public native int RecogIDCardEX(int mainId, int subId);

    public native int RecogMRZ(int[] rect, int locate);

    public native int RecogMRZEx();

    public native int RecogThreeLinesMRZ();

    public native int RecogTwoLines36MRZ();

    public native int RecogIDNumber();

    /** rect holds left, top, right, bottom: two points on a line of text in, the box around it out. */
    public native int GetRectPos(String imagePath, int[] rect, int type, String savePath);

    public native int GetRectPosVehicleNum(String imagePath, int[] rect, int type, String savePath);

    public native int DetectLightspot();

    public native int GetImageSourceType(int option, int tests);

    public native int SaveThaiIDBarCodeImage(String path);

    /** Six x coordinates into first and six y into second (-1 a landmark not found); both hold at least 6. */
    public native int GetThaiFeaturePos(int[] first, int[] second);

    public native int SetROI(int left, int top, int right, int bottom);

    public native int AutoCropImage(int type);

    public native int ProcessImage(int operation);

    public native int AutoRotateImage(int mode);

    public native void SetParameter(int mode, int mainId);

    public native void SetProcessType(int type, int value);

    public native int AutoProcessImage();

    public native int SetIDCardRejectType(int mainId, int reject);

    /** Frames are the luma of an NV21 frame, width x height bytes; a shorter array is refused (0). */
    public native int GetAcquireSignalType(byte[] frame, int width, int height);

    public native int GetAcquireSignalTypeEx(byte[] frame, int width, int height);

    public native int GetAcquireSignalTypeExt(byte[] frame, int width, int height, int kind);

    /** rect: left, top, right, bottom of the zone out (1 for a null or short array). */
    public native int GetAcquireMRZSignal(byte[] frame, int width, int height, int[] rect);

    public native int GetAcquireMRZSignalEx(byte[] frame, int width, int height, int left, int right, int top,
            int bottom, int rotation);

    public native int RecogNV21ImageEx(byte[] frame, int width, int height, int left, int right, int top, int bottom,
            int rotation, int mainId, int subId);

    /** Elements 0 to 3 of out are set to 1; 1 for a null or short array. */
    public native int ConfirmSideLine(byte[] frame, int width, int height, int[] out);

    public native int ConfirmSideLineEx(int option);

    public native int CropBySideLine();

    public native int SetConfirmSideMethod(int method);

    public native int SetDetectIDCardType(int type);

    public native int IsDetectRegionValid(int on);

    public native int IsDetect180Rotate(int on);

    public native int CheckPicIsClear(byte[] frame, int width, int height);

    public native int CheckPicIsClearEx();

    /** Sixteen ints: four lines x1, y1, x2, y2; -1 where nothing was filled. */
    public native int GetFourSideLines(int[] lines);

    /** Eight ints: the corners x1, y1 .. x4, y4 of the last real-time search. */
    public native int GetRealTimeFourConersEx(int[] corners);

    public native void SetPixClearEx(int threshold);

    public native void SetVideoStreamCropTypeEx(int type);

    public native int SpecialAutoCropImage();

    public native int SpecialAutoCropImageEx();

    public native int SpecialAutoCropImageExt(int kind);
}
