<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ko_KR">
<context>
    <name>TForm1</name>
    <message>
        <source>RC4: encipher the upper pane into the lower pane</source>
        <translation>RC4: 위쪽 창을 암호화하여 아래쪽 창에 씁니다</translation>
    </message>
    <message>
        <source>Seed128: encipher the upper pane into the lower pane (not available yet: only shows a notice)</source>
        <translation>Seed128: 위쪽 창을 암호화하여 아래쪽 창에 씁니다 (아직 제공되지 않음: 안내만 표시합니다)</translation>
    </message>
    <message>
        <source>URL: percent-encode the upper pane into the lower pane</source>
        <translation>URL: 위쪽 창을 퍼센트 인코딩하여 아래쪽 창에 씁니다</translation>
    </message>
    <message>
        <source>UTF8: percent-encode the upper pane as UTF-8 into the lower pane</source>
        <translation>UTF8: 위쪽 창을 UTF-8로 퍼센트 인코딩하여 아래쪽 창에 씁니다</translation>
    </message>
    <message>
        <source>NOT(hex): invert the bits of the upper pane into hexadecimal digits in the lower pane</source>
        <translation>NOT(hex): 위쪽 창의 비트를 반전하여 아래쪽 창에 16진수로 씁니다</translation>
    </message>
    <message>
        <source>XOR Key(hex): encipher the upper pane with the XOR key into hexadecimal digits in the lower pane</source>
        <translation>XOR Key(hex): 위쪽 창을 XOR 키로 암호화하여 아래쪽 창에 16진수로 씁니다</translation>
    </message>
    <message>
        <source>XOR Key(B64): encipher the upper pane with the XOR key into Base64 in the lower pane</source>
        <translation>XOR Key(B64): 위쪽 창을 XOR 키로 암호화하여 아래쪽 창에 Base64로 씁니다</translation>
    </message>
    <message>
        <source>RC4: decipher the lower pane into the upper pane</source>
        <translation>RC4: 아래쪽 창을 복호화하여 위쪽 창에 씁니다</translation>
    </message>
    <message>
        <source>Seed128: decipher the lower pane into the upper pane (not available yet: only shows a notice)</source>
        <translation>Seed128: 아래쪽 창을 복호화하여 위쪽 창에 씁니다 (아직 제공되지 않음: 안내만 표시합니다)</translation>
    </message>
    <message>
        <source>URL: decode the percent escapes of the lower pane into the upper pane</source>
        <translation>URL: 아래쪽 창의 퍼센트 이스케이프를 디코딩하여 위쪽 창에 씁니다</translation>
    </message>
    <message>
        <source>UTF8: decode the UTF-8 percent escapes of the lower pane into the upper pane</source>
        <translation>UTF8: 아래쪽 창의 UTF-8 퍼센트 이스케이프를 디코딩하여 위쪽 창에 씁니다</translation>
    </message>
    <message>
        <source>NOT(hex): invert the hexadecimal digits of the lower pane back into the upper pane</source>
        <translation>NOT(hex): 아래쪽 창의 16진수를 반전하여 위쪽 창에 되돌립니다</translation>
    </message>
    <message>
        <source>XOR Key(hex): decipher the hexadecimal digits of the lower pane with the XOR key into the upper pane</source>
        <translation>XOR Key(hex): 아래쪽 창의 16진수를 XOR 키로 복호화하여 위쪽 창에 씁니다</translation>
    </message>
    <message>
        <source>XOR Key(B64): decipher the Base64 of the lower pane with the XOR key into the upper pane</source>
        <translation>XOR Key(B64): 아래쪽 창의 Base64를 XOR 키로 복호화하여 위쪽 창에 씁니다</translation>
    </message>
    <message>
        <source>XOR public key</source>
        <translation>XOR 공개 키</translation>
    </message>
</context>
<context>
    <name>zelvora::CommandFinder</name>
    <message>
        <source>Find a command</source>
        <translation>명령 찾기</translation>
    </message>
    <message>
        <source>Commands found</source>
        <translation>찾은 명령</translation>
    </message>
    <message>
        <source>upper pane to lower pane</source>
        <translation>위쪽 창에서 아래쪽 창으로</translation>
    </message>
    <message>
        <source>lower pane to upper pane</source>
        <translation>아래쪽 창에서 위쪽 창으로</translation>
    </message>
    <message>
        <source>into the upper pane</source>
        <translation>위쪽 창으로</translation>
    </message>
    <message>
        <source>No command holds &quot;%1&quot;</source>
        <translation>&quot;%1&quot;이(가) 들어 있는 명령이 없습니다</translation>
    </message>
    <message>
        <source>reads it as text: %1</source>
        <translation>텍스트로 읽음: %1</translation>
    </message>
    <message>
        <source>reads it as bytes: %1</source>
        <translation>바이트로 읽음: %1</translation>
    </message>
    <message>
        <source>refuses it: %1</source>
        <translation>거부함: %1</translation>
    </message>
    <message>
        <source>fails: %1</source>
        <translation>실패함: %1</translation>
    </message>
    <message>
        <source>gives nothing</source>
        <translation>결과가 비어 있음</translation>
    </message>
    <message>
        <source>leaves it as it is</source>
        <translation>바꾸는 것이 없음</translation>
    </message>
    <message>
        <source>What is this? No decoder accepts the lower pane&apos;s text.</source>
        <translation>이것은 무엇인가요? 아래 창의 텍스트를 받아들이는 디코더가 없습니다.</translation>
    </message>
    <message>
        <source>What is this? The lower pane&apos;s text, as each decoder reads it:</source>
        <translation>이것은 무엇인가요? 아래 창의 텍스트를 디코더마다 읽은 결과:</translation>
    </message>
    <message>
        <source>(its first %1 bytes)</source>
        <translation>(처음 %1바이트)</translation>
    </message>
    <message>
        <source>Caption, command name or last job (Shift+Enter: run it on a file)</source>
        <translation>버튼 이름, 명령 이름 또는 마지막 작업 (Shift+Enter: 파일에 실행)</translation>
    </message>
</context>
<context>
    <name>zelvora::CommandWait</name>
    <message>
        <source>Running: %1</source>
        <translation>실행 중: %1</translation>
    </message>
    <message>
        <source>Progress of %1</source>
        <translation>%1 진행 상황</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>취소</translation>
    </message>
    <message>
        <source>Cancelling...</source>
        <translation>취소하는 중...</translation>
    </message>
</context>
<context>
    <name>zelvora::Dialogs</name>
    <message>
        <source>no program to open web addresses is set up</source>
        <translation>웹 주소를 열 프로그램이 설정되어 있지 않습니다</translation>
    </message>
    <message>
        <source>The web address %1 could not be opened: %2</source>
        <translation>웹 주소 %1을(를) 열 수 없습니다: %2</translation>
    </message>
</context>
<context>
    <name>zelvora::FailureWords</name>
    <message>
        <source>Not enough memory to read the text of the source pane.</source>
        <translation>원본 창의 텍스트를 읽을 메모리가 부족합니다.</translation>
    </message>
    <message>
        <source>Not enough memory for this command on a text of %1 bytes.</source>
        <translation>%1바이트 텍스트에 이 명령을 실행할 메모리가 부족합니다.</translation>
    </message>
    <message>
        <source>Not enough memory to show a result of %1 bytes.</source>
        <translation>%1바이트 결과를 표시할 메모리가 부족합니다.</translation>
    </message>
</context>
<context>
    <name>zelvora::FileCommand</name>
    <message>
        <source>it is a folder, not a file</source>
        <translation>파일이 아니라 폴더입니다</translation>
    </message>
    <message>
        <source>%1 could not be read: %2.</source>
        <translation>%1 파일을 읽지 못했습니다: %2.</translation>
    </message>
    <message>
        <source>The result could not be saved: %1.</source>
        <translation>결과를 저장하지 못했습니다: %1.</translation>
    </message>
</context>
<context>
    <name>zelvora::FileDialogs</name>
    <message>
        <source>Detect: UTF-8 or %1</source>
        <translation>자동 감지: UTF-8 또는 %1</translation>
    </message>
    <message>
        <source>%1 (the locale&apos;s)</source>
        <translation>%1 (로캘 기본값)</translation>
    </message>
    <message>
        <source>Text files (*.txt)</source>
        <translation>텍스트 파일 (*.txt)</translation>
    </message>
    <message>
        <source>All files (*)</source>
        <translation>모든 파일 (*)</translation>
    </message>
    <message>
        <source>Open File</source>
        <translation>파일 열기</translation>
    </message>
    <message>
        <source>&amp;Character set:</source>
        <translation>문자 집합(&amp;C):</translation>
    </message>
    <message>
        <source>Save As</source>
        <translation>다른 이름으로 저장</translation>
    </message>
    <message>
        <source>&amp;Line breaks:</source>
        <translation>줄 바꿈(&amp;L):</translation>
    </message>
    <message>
        <source>CR LF, as the panes hold them</source>
        <translation>CR LF (창이 쓰는 방식)</translation>
    </message>
    <message>
        <source>LF</source>
        <translation>LF</translation>
    </message>
</context>
<context>
    <name>zelvora::LostCharacters</name>
    <message>
        <source>Characters of %1 that the pane&apos;s code page (%2) lacks show as &quot;?&quot; in the pane: %3 in all, the first at line %4, column %5. Save As... proposes another file, so that this one keeps them.</source>
        <translation>%1의 문자 중 창의 코드 페이지(%2)에 없는 문자는 창에 &quot;?&quot;로 보입니다. 모두 %3개이며, 첫 문자는 %4번째 줄 %5번째 열에 있습니다. 이 파일에 그 문자들이 남도록 &quot;다른 이름으로 저장...&quot;은 다른 파일을 제안합니다.</translation>
    </message>
</context>
<context>
    <name>zelvora::PaneFiles</name>
    <message>
        <source>it is a folder, not a file</source>
        <translation>파일이 아니라 폴더입니다</translation>
    </message>
    <message>
        <source>it is not a regular file</source>
        <translation>일반 파일이 아닙니다</translation>
    </message>
    <message>
        <source>it holds %1 bytes, more than the 1 GiB a pane takes</source>
        <translation>%1바이트로, 창이 받을 수 있는 1 GiB보다 큽니다</translation>
    </message>
    <message>
        <source>it grew beyond the 1 GiB a pane takes while it was read</source>
        <translation>읽는 동안 창이 받을 수 있는 1 GiB보다 커졌습니다</translation>
    </message>
    <message>
        <source>it holds a zero byte at offset %1, and a pane&apos;s text ends at its first zero byte</source>
        <translation>오프셋 %1에 0 바이트가 있는데, 창의 텍스트는 첫 0 바이트에서 끝납니다</translation>
    </message>
    <message>
        <source>its text holds a zero character at line %1, column %2, and a pane&apos;s text ends at its first zero byte</source>
        <translation>텍스트의 %1번째 줄 %2번째 열에 0 문자가 있는데, 창의 텍스트는 첫 0 바이트에서 끝납니다</translation>
    </message>
    <message>
        <source>the character set %1 is not known</source>
        <translation>%1 문자 집합을 알 수 없습니다</translation>
    </message>
    <message>
        <source>line %1, column %2 holds the byte 0x%3, which is no character of %4 (only %4 saves it as it is)</source>
        <translation>%1번째 줄 %2번째 열의 바이트 0x%3은(는) %4의 문자가 아닙니다 (%4로만 그대로 저장할 수 있습니다)</translation>
    </message>
    <message>
        <source>%1 has no &quot;%2&quot; (U+%3), at line %4, column %5</source>
        <translation>%1에는 %4번째 줄 %5번째 열의 &quot;%2&quot;(U+%3) 문자가 없습니다</translation>
    </message>
    <message>
        <source>%1 was saved without these extended attributes of the file it replaced: %2.</source>
        <translation>%1 파일을 저장했지만, 바뀐 파일의 다음 확장 속성은 옮기지 못했습니다: %2.</translation>
    </message>
</context>
<context>
    <name>zelvora::TApplication</name>
    <message>
        <source>Not enough memory to take in the text.</source>
        <translation>텍스트를 받아들일 메모리가 부족합니다.</translation>
    </message>
</context>
<context>
    <name>zelvora::TForm1</name>
    <message>
        <source>Drop one file at a time on a pane (%1 were dropped).</source>
        <translation>창에는 파일을 한 번에 하나씩 끌어다 놓으십시오 (%1개를 놓았습니다).</translation>
    </message>
    <message>
        <source>%1 cannot be opened in the pane: %2.</source>
        <translation>%1 파일을 창에 열 수 없습니다: %2.</translation>
    </message>
    <message>
        <source>Not enough memory to open %1 (%2 bytes) in the pane.</source>
        <translation>%1 파일(%2바이트)을 창에 열 메모리가 부족합니다.</translation>
    </message>
    <message>
        <source>not enough memory to read the pane&apos;s text</source>
        <translation>창의 텍스트를 읽을 메모리가 부족합니다</translation>
    </message>
    <message>
        <source>%1 was not saved: %2. The file was left as it was.</source>
        <translation>%1 파일을 저장하지 못했습니다: %2. 파일은 그대로 남아 있습니다.</translation>
    </message>
    <message>
        <source>Open File %1</source>
        <translation>%1 파일 열기</translation>
    </message>
    <message>
        <source>Save As %1</source>
        <translation>%1 파일 저장</translation>
    </message>
    <message>
        <source>%1 was not saved: %2. No file was made.</source>
        <translation>%1 파일을 저장하지 못했습니다: %2. 파일은 만들어지지 않았습니다.</translation>
    </message>
    <message>
        <source>&amp;Open File...</source>
        <translation>파일 열기(&amp;O)...</translation>
    </message>
    <message>
        <source>&amp;Save As...</source>
        <translation>다른 이름으로 저장(&amp;S)...</translation>
    </message>
    <message>
        <source>Run %1 on a file</source>
        <translation>파일에 %1 실행</translation>
    </message>
    <message>
        <source>Save the result of %1 on %2</source>
        <translation>%2에 대한 %1 결과 저장</translation>
    </message>
    <message>
        <source>%1 cannot be read: %2.</source>
        <translation>%1 파일을 읽을 수 없습니다: %2.</translation>
    </message>
    <message>
        <source>%1 on %2</source>
        <translation>%2에 %1</translation>
    </message>
    <message>
        <source>The result (%1 bytes) is saved in %2.</source>
        <translation>결과(%1바이트)를 %2에 저장했습니다.</translation>
    </message>
    <message>
        <source>The result of %1 holds a zero byte at byte %2 of its %3 bytes, and a pane&apos;s text ends at its first zero byte: the pane shows only the %4 bytes before it.

Save the whole result to a file?</source>
        <translation>%1의 결과는 %3바이트 중 %2번째 바이트에 0 바이트가 있는데, 창의 텍스트는 첫 0 바이트에서 끝납니다. 그래서 창에는 그 앞의 %4바이트만 보입니다.

결과 전체를 파일로 저장하시겠습니까?</translation>
    </message>
    <message>
        <source>&amp;Save the Whole Result...</source>
        <translation>결과 전체 저장(&amp;S)...</translation>
    </message>
    <message>
        <source>&amp;Close</source>
        <translation>닫기(&amp;C)</translation>
    </message>
    <message>
        <source>Save the whole result of %1</source>
        <translation>%1 결과 전체 저장</translation>
    </message>
    <message>
        <source>not enough memory</source>
        <translation>메모리가 부족합니다</translation>
    </message>
</context>
<context>
    <name>zelvora::TextPane</name>
    <message>
        <source>Undo (the text before the last write was too large to keep)</source>
        <translation>실행 취소 (마지막으로 쓰기 전의 텍스트는 너무 커서 보관하지 못했습니다)</translation>
    </message>
    <message>
        <source>&amp;Undo (its history holds %1)</source>
        <translation>실행 취소(&amp;U) (기록이 %1을(를) 차지함)</translation>
    </message>
</context>
</TS>
