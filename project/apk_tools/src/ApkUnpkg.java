import java.io.IOException;
import java.io.InputStream;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.StandardCopyOption;
import java.util.Comparator;
import java.util.Enumeration;
import java.util.stream.Stream;
import java.util.zip.ZipEntry;
import java.util.zip.ZipFile;

/**
 * Stand-in unpacker of an application package: "[-f] d APK -o FOLDER" writes every entry of the
 * archive below FOLDER as it is stored (no resource decoding). With -f an existing FOLDER is
 * emptied first; without it an existing, non-empty FOLDER is refused. Entries whose names would
 * leave FOLDER are refused. Exit code 0 on success; otherwise 1 with the reason on standard error.
 */
public final class ApkUnpkg {
    private static int usage() {
        System.err.println("usage: apkunpkg [-f] d APK -o FOLDER");
        return 2;
    }

    public static void main(String[] args) {
        System.exit(run(args));
    }

    static int run(String[] args) {
        boolean force = false;
        String command = null, apk = null, out = null;
        for (int i = 0; i < args.length; ++i) {
            String a = args[i];
            if (a.equals("-f")) force = true;
            else if (a.equals("-o") && i + 1 < args.length) out = args[++i];
            else if (command == null) command = a;
            else if (apk == null) apk = a;
            else return usage();
        }
        if (!"d".equals(command) || apk == null || out == null) return usage();
        try {
            unpack(Paths.get(apk), Paths.get(out), force);
            System.out.println("I: unpacked " + apk + " to " + out);
            return 0;
        } catch (IOException | RuntimeException e) {
            System.err.println("E: " + e.getMessage());
            return 1;
        }
    }

    private static void unpack(Path apk, Path out, boolean force) throws IOException {
        if (!Files.isRegularFile(apk)) throw new IOException("cannot read package " + apk);
        if (Files.isDirectory(out, LinkOption.NOFOLLOW_LINKS)) {
            try (Stream<Path> s = Files.list(out)) {
                if (s.findAny().isPresent()) {
                    if (!force) throw new IOException("folder " + out + " exists, use -f");
                    clear(out);
                }
            }
        }
        Files.createDirectories(out);
        Path base = out.toAbsolutePath().normalize();
        try (ZipFile zip = new ZipFile(apk.toFile())) {
            Enumeration<? extends ZipEntry> entries = zip.entries();
            while (entries.hasMoreElements()) {
                ZipEntry e = entries.nextElement();
                Path target = base.resolve(e.getName()).normalize();
                if (!target.startsWith(base) || target.equals(base))
                    throw new IOException("entry " + e.getName() + " leaves the folder");
                if (e.isDirectory()) {
                    Files.createDirectories(target);
                    continue;
                }
                Files.createDirectories(target.getParent());
                try (InputStream in = zip.getInputStream(e)) {
                    Files.copy(in, target, StandardCopyOption.REPLACE_EXISTING);
                }
            }
        }
    }

    // Deletes what the folder holds; links are removed, never followed.
    private static void clear(Path folder) throws IOException {
        try (Stream<Path> s = Files.walk(folder)) {
            for (Path p : (Iterable<Path>) s.sorted(Comparator.reverseOrder())::iterator)
                if (!p.equals(folder)) Files.delete(p);
        }
    }
}
