; Starlyre's Windows installer, built on Linux by Debian's makensis (see scripts/package):
;   makensis -DVERSION=1.2.0 -DPROGRAMS=<folder with Starlyre.exe, starlyre-render.exe and Starlyre.vst3>
;            -DOUTFILE=<Setup.exe> starlyre.nsi
; The VST3 bundle goes to the 64-bit Common Files VST3 folder, where every host looks; the two
; programs to Program Files under the maker's folder, with a Start-menu shortcut and an uninstaller
; that Windows lists with the installed programs. /S installs and uninstalls without questions.
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include "FileFunc.nsh"

!define PRODUCT "Starlyre"
!define MAKER "Kiv Instruments"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
!define VST3_FOLDER "$COMMONFILES64\VST3"
!define SHORTCUT "$SMPROGRAMS\${PRODUCT}.lnk"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${MAKER}\${PRODUCT}"
BrandingText "${MAKER}"
VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "CompanyName" "${MAKER}"
VIAddVersionKey "FileDescription" "${PRODUCT} installer"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "${MAKER}"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Function .onInit
    SetRegView 64
    SetShellVarContext all
FunctionEnd

Function un.onInit
    SetRegView 64
    SetShellVarContext all
FunctionEnd

Section "Install"
    ; An earlier bundle goes first, so that files it had and this release has not leave with it.
    RMDir /r "${VST3_FOLDER}\${PRODUCT}.vst3"
    SetOutPath "${VST3_FOLDER}"
    File /r "${PROGRAMS}\${PRODUCT}.vst3"

    SetOutPath "$INSTDIR"
    File "${PROGRAMS}\${PRODUCT}.exe"
    File "${PROGRAMS}\starlyre-render.exe"
    WriteUninstaller "$INSTDIR\Uninstall.exe"
    CreateShortcut "${SHORTCUT}" "$INSTDIR\${PRODUCT}.exe"

    ; The installed-programs list: what is there, which release, from whom, how large.
    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    ${GetSize} "${VST3_FOLDER}\${PRODUCT}.vst3" "/S=0K" $3 $1 $2
    IntOp $0 $0 + $3
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${MAKER}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${PRODUCT}.exe"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; Only what the installer put in place goes: the player's own files (controller profiles, presets)
; live in their application-data folder and stay.
Section "Uninstall"
    RMDir /r "${VST3_FOLDER}\${PRODUCT}.vst3"
    RMDir "${VST3_FOLDER}"
    Delete "${SHORTCUT}"
    Delete "$INSTDIR\${PRODUCT}.exe"
    Delete "$INSTDIR\starlyre-render.exe"
    Delete "$INSTDIR\Uninstall.exe"
    RMDir "$INSTDIR"
    RMDir "$INSTDIR\.."
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
