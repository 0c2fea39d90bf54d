// PictorEnums.h - the enumerations of the display control's type library (all 32-bit values):
// presentation, zoom, decoder settings, full-screen modes, source types, categories and
// protocols. The error numbers are in common/KVErrorCodes.h.
#pragma once

enum tagKVVIDEOMODE {
  KV_VM_AUTO = 0,
  KV_VM_GDI = 1,
  KV_VM_DDRAW_RGB = 2,
  KV_VM_DDRAW_YUY2 = 3,
  KV_VM_OVERLAY_RGB = 4,
  KV_VM_OVERLAY_YUY2 = 5,
};

enum tagKVVIDEOZOOM { KV_VZ_CENTERED = 0, KV_VZ_BESTFITS = 1, KV_VZ_WIDESCREEN = 2, KV_VZ_MAX = 3 };

enum tagKVDECODERMODE { KV_DM_AUTO = 0, KV_DM_MMX = 1, KV_DM_FLOATS = 2, KV_DM_FIXED = 3 };

enum tagKVDECODERCOLORMODE { KV_DCM_BW = 0, KV_DCM_HALF = 1, KV_DCM_RESERVED = 2, KV_DCM_NORMAL = 3 };

enum tagKVDECODERSIZE { KV_DS_FULL = 0, KV_DS_CIF = 1, KV_DS_QCIF = 2, KV_DS_QQCIF = 3, KV_DS_QQQCIF = 4 };

enum tagKVDECODERPARITY { KV_DP_INTERLACED = 0, KV_DP_ODD = 1, KV_DP_EVEN = 2, KV_DP_NONINTERLACED = 3 };

enum tagKVFULLSCREENMODE { KV_FSM_RESERVED = 0, KV_FSM_WINDOW = 1, KV_FSM_SCREEN = 2 };

// sType of the members and events: the parts of a source entry.
enum tagKVSOURCETYPE { KV_ST_AUDIO = 1, KV_ST_VIDEO = 2, KV_ST_AUDIOVIDEO = 3 };

// A part's category (0: no part). The type library names the first three; KV_SC_INPROCESS is the
// category of a part that reads an in-process stream ("jstream://").
enum tagKVSOURCECATEGORY { KV_SC_FILE = 1, KV_SC_NETWORK = 2, KV_SC_HARDWARE = 3, KV_SC_INPROCESS = 4 };

enum tagKVSOURCEPROTOCOL {
  KV_SP_FILE = 1,
  KV_SP_UDP = 2,
  KV_SP_IPM = 3,
  KV_SP_SVC = 4,
  KV_SP_HARDWARE = 5,
  KV_SP_AVI = 6,
  KV_SP_ASFV1 = 7,
  KV_SP_ASFV2 = 8,
  KV_SP_SVU = 9,
};
