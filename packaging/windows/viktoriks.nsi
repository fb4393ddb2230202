; SPDX-License-Identifier: GPL-3.0-or-later
; The Viktoriks installer for 64-bit Windows, built by scripts/windows.sh:
;   makensis -DVERSION=1.0 -DSTAGE=<folder of the zip's contents> -DOUTFILE=<setup.exe> viktoriks.nsi
; Installs under Program Files, makes the locked folder of the exit password
; (SYSTEM and the Administrators full control, the users read) and sets the
; password: asked twice, or for a silent install on many machines
;   viktoriks-1.0-setup.exe /S /PASSWORD=secret
;   viktoriks-1.0-setup.exe /S /PASSWORDHASH=$argon2id$...
; (a value runs to the next " /" option, or is quoted whole:
; "/PASSWORD=Лето 7")
; The uninstaller removes everything but the password folder, unless it is
; given /REMOVEPASSWORD.
Unicode true
ManifestDPIAware true
RequestExecutionLevel admin
Target amd64-unicode

!include "MUI2.nsh"
!include "nsDialogs.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"
!include "x64.nsh"

Name "Викторикс ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Viktoriks"
BrandingText "Викторикс ${VERSION}"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Viktoriks"

Var Password
Var PasswordHash
Var PasswordField
Var RepeatField

!insertmacro MUI_PAGE_DIRECTORY
Page custom PasswordPage PasswordPageLeave
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Russian"

; The value of one of the installer's options with a value ("/PASSWORD="):
; what follows it on the command line up to the next " /" option or the end,
; or up to the closing quote when the option is quoted whole
; ("/PASSWORD=Лето 7"). GetOptions would end the value at its first "/",
; and a hash is full of them.
;   Push "/PASSWORD="   Call CommandOption   Pop $0   ("" when not given)
Function CommandOption
  Exch $0 ; the option
  Push $1 ; the command line, then what follows the option
  Push $2 ; a place in it
  Push $3 ; the option's length, then a piece of the line
  Push $4 ; the character before the option
  Push $5 ; the value
  ${GetParameters} $1
  StrLen $3 $0
  StrCpy $2 0
  StrCpy $5 ""
  ${Do}
    StrCpy $4 $1 $3 $2
    ${IfThen} $4 == "" ${|} ${Break} ${|}
    ${If} $4 == $0
      StrCpy $4 " "
      ${If} $2 > 0
        IntOp $4 $2 - 1
        StrCpy $4 $1 1 $4
      ${EndIf}
      ${If} $4 == " "
      ${OrIf} $4 == '"'
        IntOp $2 $2 + $3
        StrCpy $1 $1 "" $2
        StrCpy $2 0
        ${Do}
          ${If} $4 == '"'
            StrCpy $3 $1 1 $2
            ${IfThen} $3 == '"' ${|} ${Break} ${|}
          ${Else}
            StrCpy $3 $1 2 $2
            ${IfThen} $3 == " /" ${|} ${Break} ${|}
          ${EndIf}
          ${IfThen} $3 == "" ${|} ${Break} ${|}
          IntOp $2 $2 + 1
        ${Loop}
        StrCpy $5 $1 $2
        ; without the blanks before the next option
        ${Do}
          StrCpy $3 $5 1 -1
          ${IfThen} $3 != " " ${|} ${Break} ${|}
          StrCpy $5 $5 -1
        ${Loop}
        ${Break}
      ${EndIf}
    ${EndIf}
    IntOp $2 $2 + 1
  ${Loop}
  StrCpy $0 $5
  Pop $5
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Exch $0
FunctionEnd

Function .onInit
  SetRegView 64
  Push "/PASSWORD="
  Call CommandOption
  Pop $Password
  Push "/PASSWORDHASH="
  Call CommandOption
  Pop $PasswordHash
  ; Without either, a silent install keeps the password that is set (or the
  ; shipped one).
FunctionEnd

Function PasswordPage
  ${If} $PasswordHash != ""
    Abort
  ${EndIf}
  !insertmacro MUI_HEADER_TEXT "Пароль выхода" "Пароль учителя, без которого ученик не закроет викторину"
  nsDialogs::Create 1018
  Pop $0
  ${NSD_CreateLabel} 0 0 100% 24u "Введите пароль выхода дважды. В компьютере сохранится только его хеш."
  Pop $0
  ${NSD_CreateLabel} 0 30u 40% 12u "Пароль:"
  Pop $0
  ${NSD_CreatePassword} 40% 28u 60% 12u ""
  Pop $PasswordField
  ${NSD_CreateLabel} 0 48u 40% 12u "Ещё раз:"
  Pop $0
  ${NSD_CreatePassword} 40% 46u 60% 12u ""
  Pop $RepeatField
  nsDialogs::Show
FunctionEnd

Function PasswordPageLeave
  ${NSD_GetText} $PasswordField $0
  ${NSD_GetText} $RepeatField $1
  ${If} $0 == ""
    MessageBox MB_ICONEXCLAMATION "Пустой пароль не годится: введите хотя бы один символ."
    Abort
  ${EndIf}
  ${If} $0 != $1
    MessageBox MB_ICONEXCLAMATION "Пароли не совпадают."
    Abort
  ${EndIf}
  StrCpy $Password $0
FunctionEnd

Section "Викторикс"
  SetShellVarContext all
  SetOutPath "$INSTDIR"
  File /r "${STAGE}\*.*"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  ; The password folder: inheritance off, SYSTEM and the Administrators full
  ; control, the users read.
  CreateDirectory "$APPDATA\Viktoriks"
  nsExec::ExecToLog 'icacls "$APPDATA\Viktoriks" /inheritance:r /grant:r *S-1-5-18:(OI)(CI)F *S-1-5-32-544:(OI)(CI)F *S-1-5-32-545:(OI)(CI)RX'
  Pop $0
  ; The password becomes its hash, and the hash the setting, through the
  ; tool and a file that only this installer's temporary folder holds and
  ; that is removed at once: the tool writes the setting atomically, and a
  ; hash only when the program would take it. Both ways end in the same
  ; step, so a password and its hash made elsewhere give the same file.
  InitPluginsDir
  ${If} $PasswordHash == ""
  ${AndIf} $Password != ""
    ; (UTF-16 after its byte-order mark)
    FileOpen $0 "$PLUGINSDIR\password" w
    FileWriteUTF16LE /BOM $0 "$Password$\n"
    FileClose $0
    nsExec::ExecToStack 'cmd.exe /c ""$INSTDIR\viktoriks-passwd.exe" --print-hash --stdin < "$PLUGINSDIR\password""'
    Pop $1
    Pop $PasswordHash
    Delete "$PLUGINSDIR\password"
    ${If} $1 != 0
      StrCpy $PasswordHash ""
      MessageBox MB_ICONSTOP "Не удалось получить хеш пароля выхода (код $1)." /SD IDOK
      SetErrorLevel 2
    ${EndIf}
  ${EndIf}
  ${If} $PasswordHash != ""
    FileOpen $0 "$PLUGINSDIR\hash" w
    FileWrite $0 "$PasswordHash$\n"
    FileClose $0
    nsExec::ExecToLog 'cmd.exe /c ""$INSTDIR\viktoriks-passwd.exe" --hash < "$PLUGINSDIR\hash""'
    Pop $1
    Delete "$PLUGINSDIR\hash"
    ${If} $1 != 0
      MessageBox MB_ICONSTOP "Не удалось сохранить пароль выхода (код $1)." /SD IDOK
      SetErrorLevel 2
    ${EndIf}
  ${EndIf}

  CreateDirectory "$SMPROGRAMS\Викторикс"
  SetOutPath "$INSTDIR\demo"
  CreateShortcut "$SMPROGRAMS\Викторикс\Викторикс (демонстрационная викторина).lnk" "$INSTDIR\viktoriks.exe" "" "$INSTDIR\viktoriks.exe" 0 SW_SHOWNORMAL "" "Демонстрационная викторина"
  ; The tools' windows find every tool by its name, as the teacher types it
  ; and as the checker's advice (viktoriks-make …) writes it. (cmd drops the
  ; outer quotes of what follows /k.)
  CreateShortcut "$SMPROGRAMS\Викторикс\Проверка викторины.lnk" "$SYSDIR\cmd.exe" '/k "set "PATH=$INSTDIR;%PATH%" & viktoriks-check --help"'
  CreateShortcut "$SMPROGRAMS\Викторикс\Пароль выхода.lnk" "$SYSDIR\cmd.exe" '/k "set "PATH=$INSTDIR;%PATH%" & viktoriks-passwd"'
  CreateShortcut "$SMPROGRAMS\Викторикс\Руководство учителя.lnk" "$INSTDIR\guide.md"
  CreateShortcut "$SMPROGRAMS\Викторикс\Удалить Викторикс.lnk" "$INSTDIR\uninstall.exe"

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Викторикс"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Function un.onInit
  SetRegView 64
FunctionEnd

Section "Uninstall"
  SetShellVarContext all
  RMDir /r "$SMPROGRAMS\Викторикс"
  RMDir /r "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/REMOVEPASSWORD" $1
  ${IfNot} ${Errors}
    RMDir /r "$APPDATA\Viktoriks"
  ${EndIf}
SectionEnd
