; The Windows installer of modcfg: both programs with the Qt and MinGW
; libraries they need, into "Program Files\modcfg", a Start menu entry and
; an uninstaller. ./dev windows makes it with makensis:
;   makensis -DVERSION=0.1 -DSTAGE=<folder of the files> -DLICENSE=<file>
;            -DOUTFILE=<setup.exe> -DUNINSTALL_LIST=<file> modcfg.nsi
; Installed silently with /S, into another folder with /D=C:\Some\Folder
; (the last argument, unquoted, as NSIS wants it).

; A 64-bit installer: the programs are 64-bit, and so is the Wine that tests it.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin
ManifestDPIAware true

Name "modcfg ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\modcfg"
InstallDirRegKey HKLM "Software\modcfg" "InstallDir"
BrandingText "modcfg ${VERSION}"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\modcfg"

Page license
Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

LicenseData "${LICENSE}"

Function .onInit
  SetRegView 64
FunctionEnd

Function un.onInit
  SetRegView 64
FunctionEnd

Section "modcfg"
  ; The Start menu entry for every user of the PC.
  SetShellVarContext all
  SetOutPath "$INSTDIR"
  File /r "${STAGE}/*.*"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateDirectory "$SMPROGRAMS\modcfg"
  CreateShortCut "$SMPROGRAMS\modcfg\modcfg.lnk" "$INSTDIR\modcfg.exe"
  CreateShortCut "$SMPROGRAMS\modcfg\Uninstall modcfg.lnk" "$INSTDIR\uninstall.exe"

  WriteRegStr HKLM "Software\modcfg" "InstallDir" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "modcfg"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\modcfg.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  SetShellVarContext all
  ; The files the installer put there, not the folder's other contents (a
  ; settings file beside a program that was copied in stays).
  !include "${UNINSTALL_LIST}"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR\platforms"
  RMDir "$INSTDIR\styles"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\modcfg\modcfg.lnk"
  Delete "$SMPROGRAMS\modcfg\Uninstall modcfg.lnk"
  RMDir "$SMPROGRAMS\modcfg"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  DeleteRegKey HKLM "Software\modcfg"
SectionEnd
